#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sb {

class Subscription;

// Anything a listener can subscribe to: a typed event, the string bus, the update lists. It hands
// out Subscription handles and keeps them in an intrusive list, so that when the source goes
// first its handles learn of it and end nothing later; neither side allocates for the link.
class SubscriptionSource {
public:
    // Ends the entry `token` (in `slot`, where the source keeps several lists); an entry that is
    // already gone changes nothing. Called at most once per handle. A plain function rather than
    // a virtual, so a typed event stays a simple member without a vtable of its own.
    using EndFn = void (*)(SubscriptionSource& source, uint64_t token, void* slot);

    explicit SubscriptionSource(EndFn end) noexcept : end_(end) {}
    // A copy is a new source with no listeners: handles name the object they came from.
    SubscriptionSource(const SubscriptionSource& other) noexcept : end_(other.end_) {}
    SubscriptionSource& operator=(const SubscriptionSource&) noexcept { return *this; }

protected:
    ~SubscriptionSource();

private:
    friend class Subscription;
    EndFn end_;
    Subscription* handles_ = nullptr;
};

// A listener's hold on one subscription: resetting or destroying it ends the subscription, moving
// it hands the subscription on. Ending from inside a delivery follows the source's own rules (a
// raise in progress still reaches the entry; later ones do not). A handle may be reset, moved or
// destroyed from inside the callback it holds, and may outlive its source (it then holds
// nothing). Handles are not shared between threads.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(SubscriptionSource& source, uint64_t token, void* slot = nullptr) noexcept
        : source_(&source), slot_(slot), token_(token) {
        Link();
    }
    Subscription(Subscription&& other) noexcept { Take(other); }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // True while the handle holds a subscription whose source still exists.
    bool Active() const { return source_ != nullptr; }

    void Reset() {
        if (!source_) return;
        SubscriptionSource* source = source_;
        Unlink();
        source->end_(*source, token_, slot_);
    }

private:
    friend class SubscriptionSource;

    // A handle made as a temporary is linked and then moved into place; the move relinks the
    // list (Take), which GCC's dangling-pointer analysis does not follow.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    void Link() noexcept {
        next_ = source_->handles_;
        if (next_) next_->prev_ = this;
        source_->handles_ = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    void Unlink() noexcept {
        if (prev_) prev_->next_ = next_;
        else source_->handles_ = next_;
        if (next_) next_->prev_ = prev_;
        source_ = nullptr;
        prev_ = next_ = nullptr;
    }
    void Take(Subscription& other) noexcept {
        if (!other.source_) return;
        source_ = other.source_;
        slot_ = other.slot_;
        token_ = other.token_;
        prev_ = other.prev_;
        next_ = other.next_;
        if (prev_) prev_->next_ = this;
        else source_->handles_ = this;
        if (next_) next_->prev_ = this;
        other.source_ = nullptr;
        other.prev_ = other.next_ = nullptr;
    }

    SubscriptionSource* source_ = nullptr;
    void* slot_ = nullptr;
    uint64_t token_ = 0;
    Subscription* prev_ = nullptr;
    Subscription* next_ = nullptr;
};

inline SubscriptionSource::~SubscriptionSource() {
    // The source is going: its handles are left holding nothing.
    while (handles_) {
        Subscription* h = handles_;
        handles_ = h->next_;
        h->source_ = nullptr;
        h->prev_ = h->next_ = nullptr;
    }
}

// The set of subscriptions a listener holds. Clearing ends them all but keeps the storage, so a
// component that subscribes on every activation allocates only the first time.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { Clear(); }

    void Add(Subscription subscription) {
        if (subscription.Active()) items_.push_back(std::move(subscription));
    }
    Subscriptions& operator+=(Subscription subscription) {
        Add(std::move(subscription));
        return *this;
    }

    // Ends every subscription and keeps the storage.
    void Clear() {
        for (Subscription& s : items_) s.Reset();
        items_.clear();
    }

    size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    // Room for `count` subscriptions ahead, so adding them allocates nothing.
    void Reserve(size_t count) { items_.reserve(count); }

private:
    std::vector<Subscription> items_;
};

} // namespace sb
