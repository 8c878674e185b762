#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sb {

// Multicast callback list, called synchronously in subscription order.
//
// Raising iterates a snapshot, so handlers may subscribe and unsubscribe (themselves or others)
// during a raise without disturbing it. The snapshot is copy-on-write: a raise only shares the
// current list (no allocation); a change made while a raise holds the list copies it first.
// That keeps steady-state raises allocation-free, which matters because some events fire per frame.
template <class... Args>
class Event {
public:
    using Token = uint64_t;

    template <class F>
    Token Subscribe(F&& callback) {
        return Add(nullptr, {}, std::function<void(Args...)>(std::forward<F>(callback)));
    }

    template <class T>
    Token Subscribe(T* object, void (T::*method)(Args...)) {
        return Add(object, KeyOf(method), [object, method](Args... args) { (object->*method)(args...); });
    }

    // Removes the first subscription of (object, method); nothing happens when there is none.
    template <class T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        RemoveFirst([&](const Entry& e) { return e.object == object && e.method == KeyOf(method); });
    }

    void Unsubscribe(Token token) {
        RemoveFirst([&](const Entry& e) { return e.token == token; });
    }

    void Raise(Args... args) const {
        if (!list_) return;
        std::shared_ptr<const List> snapshot = list_;
        for (const Entry& e : *snapshot) e.call(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

    size_t Count() const { return list_ ? list_->size() : 0; }
    void Clear() { list_.reset(); }

private:
    using MethodKey = std::array<unsigned char, 16>;
    struct Entry {
        Token token;
        const void* object;
        MethodKey method;
        std::function<void(Args...)> call;
    };
    using List = std::vector<Entry>;

    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey));
        MethodKey key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    List& Writable() {
        if (!list_) list_ = std::make_shared<List>();
        else if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *list_;
    }

    Token Add(const void* object, MethodKey method, std::function<void(Args...)> call) {
        Token token = ++nextToken_;
        Writable().push_back(Entry{token, object, method, std::move(call)});
        return token;
    }

    template <class Pred>
    void RemoveFirst(Pred pred) {
        if (!list_) return;
        for (size_t i = 0; i < list_->size(); ++i) {
            if (pred((*list_)[i])) {
                List& list = Writable();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    std::shared_ptr<List> list_;
    Token nextToken_ = 0;
};

} // namespace sb
