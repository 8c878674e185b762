#pragma once
#include "core/IEventHandler.h"
#include "core/Singleton.h"
#include "platform/Object.h"
#include "platform/Ref.h"
#include "platform/Subscription.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sb {

// The global string-keyed publish/subscribe channel between parts of the game that do not know
// each other (UI buttons and game logic, the level and the HUD). Delivery is synchronous, in
// subscription order, over a snapshot of the key's list, so handlers may subscribe, unsubscribe
// and send (even the same key) from inside OnEvent.
//
// The bus does not own its handlers. Listeners hold what Listen returns, which ends the entry
// when reset or destroyed (a component keeps it in its subscription set, cleared on
// deactivation). As a safety net, a handler that is an engine object (a component) and was
// destroyed while still subscribed is skipped instead of being called through a dangling pointer,
// and its entry is dropped.
//
// Sending allocates nothing once warm: keys are looked up as string views and each nesting depth
// of Send reuses its own snapshot buffer.
class EventsManager : public Singleton<EventsManager>, public SubscriptionSource {
public:
    struct EventHandlerInfo {
        IEventHandler* Handler = nullptr;
        bool ShouldAutoUnsubscribe = false;
        // Bookkeeping: the handler's engine object (null Ref for plain objects), whether it is
        // one, and the order of subscription, which tells entries made during a delivery apart.
        Ref<Object> object;
        bool isObject = false;
        uint64_t sequence = 0;
    };

    // Hears every key sent, before its handlers and also when nobody listens (a frame trace).
    struct SendObserver {
        virtual ~SendObserver() = default;
        virtual void OnSend(std::string_view key) = 0;
    };

    EventsManager();

    // One observer at a time; null removes it.
    void SetSendObserver(SendObserver* observer) { _sendObserver = observer; }
    SendObserver* GetSendObserver() const { return _sendObserver; }

    // The entry lasts until the handle ends it, or, for a one-shot entry, until the first send of
    // the key it takes part in.
    Subscription Listen(std::string_view key, IEventHandler& eventHandler, bool shouldAutoUnsubscribe = false);
    void Subscribe(std::string_view key, IEventHandler& eventHandler, bool shouldAutoUnsubscribe = false);
    void Unsubscribe(std::string_view key, IEventHandler& eventHandler);
    void Send(std::string_view key, std::span<const std::any> pars = {});

    // Entries under a key (0 for a key never subscribed); for tests and diagnostics.
    size_t HandlerCount(std::string_view key) const;
    // Every key that has entries, with their number, in key order; for tests and diagnostics.
    std::map<std::string, size_t> HandlerCounts() const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using HandlerList = std::vector<EventHandlerInfo>;

    HandlerList* Find(std::string_view key);
    HandlerList& Add(std::string_view key, IEventHandler& eventHandler, bool shouldAutoUnsubscribe);
    static void EndEntry(SubscriptionSource& source, uint64_t sequence, void* list);
    static bool IsGone(const EventHandlerInfo& entry);

    std::unordered_map<std::string, HandlerList, KeyHash, std::equal_to<>> _handlersDictionary;
    std::vector<HandlerList> _snapshots; // one per nesting depth of Send
    size_t _depth = 0;
    uint64_t _nextSequence = 1;
    SendObserver* _sendObserver = nullptr;
};

} // namespace sb
