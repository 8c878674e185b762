#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Subscription.h"

namespace sb {

// Multicast callback list, called synchronously in subscription order.
//
// Raising iterates a snapshot, so handlers may subscribe and unsubscribe (themselves or others)
// during a raise without disturbing it. The snapshot is copy-on-write: a raise only shares the
// current list (no allocation); a change made while a raise holds the list copies it first, into
// the list an earlier copy left behind, so that copy reuses its storage. Member subscriptions
// keep the object and method themselves rather than a std::function (too big for its inline
// buffer). Together that keeps raises, and the subscribe / unsubscribe rounds an enemy makes with
// every bullet it fires, allocation-free once warm.
//
// Contract of a raise: handlers run one at a time, on the caller's thread, in subscription order.
// A handler may subscribe (heard from the next raise), end any subscription (a raise in progress
// still reaches an entry ended during it; later raises do not), raise this or another event
// (nested raises walk their own snapshot) and Clear. It may create, destroy or deactivate entities
// under the engine's rules (Component.h): an entity destroyed during a raise lives to the end of
// the frame, so a listener it owns may still be reached by this raise. What a raise cannot cover:
// a listener object freed outright (not through the engine) while a raise is in progress is
// still called if the raise has not reached it yet, and the event itself may not be destroyed
// from inside its own raise.
//
// Listeners hold their subscriptions as handles (Listen), which end them when reset or destroyed;
// the token forms (Subscribe / Unsubscribe) are the engine's own low-level use.
template <class... Args>
class Event : public SubscriptionSource {
public:
    using Token = uint64_t;

    Event() noexcept : SubscriptionSource(&EndToken) {}

    template <class F>
    Subscription Listen(F&& callback) {
        return Subscription(*this, Subscribe(std::forward<F>(callback)));
    }
    template <class T>
    Subscription Listen(T* object, void (T::*method)(Args...)) {
        return Subscription(*this, Subscribe(object, method));
    }

    template <class F>
    Token Subscribe(F&& callback) {
        return Add(nullptr, {}, std::function<void(Args...)>(std::forward<F>(callback)));
    }

    template <class T>
    Token Subscribe(T* object, void (T::*method)(Args...)) {
        Token token = ++nextToken_;
        Writable().push_back(Entry{token, object, KeyOf(method), &CallMember<T>, {}});
        return token;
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
        for (const Entry& e : *snapshot) {
            if (e.member) e.member(e, args...);
            else e.call(args...);
        }
    }
    void operator()(Args... args) const { Raise(args...); }

    size_t Count() const { return list_ ? list_->size() : 0; }
    // Makes room for `entries` subscriptions ahead (both the list and the spare a change during a
    // raise copies into), so the first subscriptions after it allocate nothing.
    void Reserve(size_t entries) {
        if (!list_) list_ = spare_ && spare_.use_count() == 1 ? std::move(spare_) : std::make_shared<List>();
        if (!spare_) spare_ = std::make_shared<List>();
        // A list a raise still walks is left as it is.
        if (list_.use_count() == 1) list_->reserve(entries);
        if (spare_.use_count() == 1) spare_->reserve(entries);
    }
    // Drops every subscription but keeps the storage, so a pooled object's event that is
    // cleared between uses subscribes again without allocating.
    void Clear() {
        if (!list_) return;
        if (list_.use_count() == 1) {
            list_->clear();
            return;
        }
        // A raise still walks the list: leave it to that raise and go on with the spare.
        std::shared_ptr<List> fresh = TakeSpare();
        fresh->clear();
        spare_ = std::move(list_);
        list_ = std::move(fresh);
    }

private:
    using MethodKey = std::array<unsigned char, 16>;
    struct Entry;
    using MemberCall = void (*)(const Entry&, Args...);
    struct Entry {
        Token token;
        const void* object;
        MethodKey method;
        MemberCall member; // set for member subscriptions, which leave `call` empty
        std::function<void(Args...)> call;
    };

    template <class T>
    static void CallMember(const Entry& e, Args... args) {
        void (T::*method)(Args...);
        std::memcpy(&method, e.method.data(), sizeof(method));
        (static_cast<T*>(const_cast<void*>(e.object))->*method)(args...);
    }
    using List = std::vector<Entry>;

    static void EndToken(SubscriptionSource& source, uint64_t token, void*) {
        static_cast<Event&>(source).Unsubscribe(token);
    }

    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey));
        MethodKey key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    // The spare is free to take once no raise still holds it.
    std::shared_ptr<List> TakeSpare() {
        if (spare_ && spare_.use_count() == 1) return std::move(spare_);
        spare_.reset();
        return std::make_shared<List>();
    }

    List& Writable() {
        if (!list_ && !spare_) {
            // Both lists at once, with room for a couple of entries: the first handler that
            // unsubscribes during a raise (a bullet's owner, as the bullet ends) then copies into
            // storage that is already there.
            list_ = std::make_shared<List>();
            list_->reserve(2);
            spare_ = std::make_shared<List>();
            spare_->reserve(2);
        } else if (!list_) {
            list_ = TakeSpare();
            list_->clear();
        } else if (list_.use_count() > 1) {
            std::shared_ptr<List> copy = TakeSpare();
            *copy = *list_;
            spare_ = std::move(list_);
            list_ = std::move(copy);
        }
        return *list_;
    }

    Token Add(const void* object, MethodKey method, std::function<void(Args...)> call) {
        Token token = ++nextToken_;
        Writable().push_back(Entry{token, object, method, nullptr, std::move(call)});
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
    std::shared_ptr<List> spare_; // the list the last copy replaced; a raise may still hold it
    Token nextToken_ = 0;
};

} // namespace sb
