#pragma once
#include <charconv>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sb {

// Index helpers over anything with a size (std::vector, std::array, std::span, ...), plus a
// random pick and a joined text for debugging. The random source is the game's own small
// generator: it restarts from the same seed with every run of the engine, so a run repeats.
class ListUtills {
public:
    // Below 0 gives 0, past the end gives the last index; an empty collection gives 0 for
    // negative indices and -1 otherwise.
    template <class C>
    static int ClampIndex(const C& collection, int index) {
        const int count = CountOf(collection);
        if (index < 0) return 0;
        if (index > count - 1) return count - 1;
        return index;
    }

    // Any index past the end wraps to 0, any negative one to the last index.
    template <class C>
    static int ClampIndexCircle(const C& collection, int index) {
        const int count = CountOf(collection);
        if (index >= count) return 0;
        if (index < 0) return count - 1;
        return index;
    }

    // The truncated remainder, with the sign of `index`; `index` itself for an empty collection.
    template <class C>
    static int ClampIndexByRemainder(const C& collection, int index) {
        const int count = CountOf(collection);
        if (count == 0) return index;
        return index % count;
    }

    // A uniformly chosen element. An empty collection throws std::out_of_range.
    template <class C>
    static decltype(auto) GetRandomElement(C& list) {
        const auto count = static_cast<uint64_t>(std::size(list));
        if (count == 0) throw std::out_of_range("GetRandomElement: the collection is empty");
        auto it = std::begin(list);
        std::advance(it, static_cast<std::ptrdiff_t>(RandomBelow(count)));
        return *it;
    }

    // `result` applied to each element, as text, joined by `separator`.
    template <class C, class F>
    static std::string ToJoinedString(const C& list, F&& result, std::string_view separator) {
        std::string out;
        bool first = true;
        for (const auto& element : list) {
            if (!first) out.append(separator);
            first = false;
            AppendText(out, result(element));
        }
        return out;
    }

    // Restarts the random sequence (a new run of the engine does this with the default seed).
    static void SetRandomSeed(uint64_t seed);
    // Uniform in [0, bound); bound must be positive.
    static uint64_t RandomBelow(uint64_t bound);

private:
    template <class C>
    static int CountOf(const C& collection) {
        return static_cast<int>(std::size(collection));
    }

    template <class V>
    static void AppendText(std::string& out, const V& value) {
        using T = std::remove_cvref_t<V>;
        if constexpr (std::is_same_v<T, bool>) {
            out.append(value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, char>) {
            out.push_back(value);
        } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            out.append(std::string_view(value));
        } else if constexpr (std::is_arithmetic_v<T>) {
            char buffer[64];
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
            if (ec == std::errc()) out.append(buffer, end);
        } else {
            std::ostringstream text;
            text << value;
            out.append(text.str());
        }
    }
};

} // namespace sb
