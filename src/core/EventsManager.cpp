#include "core/EventsManager.h"

#include <algorithm>

namespace sb {

EventsManager::EventsManager() : SubscriptionSource(&EndEntry) { _snapshots.reserve(8); }

EventsManager::HandlerList* EventsManager::Find(std::string_view key) {
    auto it = _handlersDictionary.find(key);
    return it == _handlersDictionary.end() ? nullptr : &it->second;
}

bool EventsManager::IsGone(const EventHandlerInfo& entry) { return entry.isObject && !entry.object; }

Subscription EventsManager::Listen(std::string_view key, IEventHandler& eventHandler, bool shouldAutoUnsubscribe) {
    HandlerList& list = Add(key, eventHandler, shouldAutoUnsubscribe);
    // Lists live in map nodes, which stay put while other keys come and go.
    return Subscription(*this, list.back().sequence, &list);
}

void EventsManager::EndEntry(SubscriptionSource&, uint64_t sequence, void* list) {
    auto& entries = *static_cast<HandlerList*>(list);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const EventHandlerInfo& e) { return e.sequence == sequence; });
    if (it != entries.end()) entries.erase(it);
}

void EventsManager::Subscribe(std::string_view key, IEventHandler& eventHandler, bool shouldAutoUnsubscribe) {
    Add(key, eventHandler, shouldAutoUnsubscribe);
}

EventsManager::HandlerList& EventsManager::Add(std::string_view key, IEventHandler& eventHandler,
                                               bool shouldAutoUnsubscribe) {
    HandlerList* list = Find(key);
    if (!list) list = &_handlersDictionary.emplace(std::string(key), HandlerList{}).first->second;
    EventHandlerInfo entry;
    entry.Handler = &eventHandler;
    entry.ShouldAutoUnsubscribe = shouldAutoUnsubscribe;
    if (auto* object = dynamic_cast<Object*>(&eventHandler)) {
        entry.object = Ref<Object>(object);
        entry.isObject = true;
    }
    entry.sequence = _nextSequence++;
    list->push_back(entry);
    return *list;
}

void EventsManager::Unsubscribe(std::string_view key, IEventHandler& eventHandler) {
    HandlerList* list = Find(key);
    if (!list) return;
    // A dead entry may share its address with a new object; only live entries match.
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const EventHandlerInfo& e) { return e.Handler == &eventHandler && !IsGone(e); });
    if (it != list->end()) list->erase(it);
}

void EventsManager::Send(std::string_view key, std::span<const std::any> pars) {
    if (_sendObserver) _sendObserver->OnSend(key);
    const HandlerList* live = Find(key);
    if (!live || live->empty()) return;

    const size_t depth = _depth;
    if (depth == _snapshots.size()) _snapshots.emplace_back().reserve(16);
    _snapshots[depth].assign(live->begin(), live->end());
    const uint64_t deliveredBefore = _nextSequence; // entries older than this receive this send

    // The depth comes back down also when a handler throws; the failure itself is not caught and
    // ends the delivery, without the auto-unsubscribe pass.
    struct DepthGuard {
        size_t& depth;
        ~DepthGuard() { --depth; }
    } guard{++_depth};

    // Indexed each time: a nested send may grow _snapshots and move the inner vectors.
    for (size_t i = 0; i < _snapshots[depth].size(); ++i) {
        const EventHandlerInfo& entry = _snapshots[depth][i];
        if (IsGone(entry)) continue;
        entry.Handler->OnEvent(key, pars);
    }

    // Drop the one-shot entries that took part in this delivery (an entry made during it has not
    // received anything yet and stays), and entries whose object has been destroyed.
    HandlerList* list = Find(key);
    std::erase_if(*list, [&](const EventHandlerInfo& e) {
        return IsGone(e) || (e.ShouldAutoUnsubscribe && e.sequence < deliveredBefore);
    });
}

size_t EventsManager::HandlerCount(std::string_view key) const {
    auto it = _handlersDictionary.find(key);
    return it == _handlersDictionary.end() ? 0 : it->second.size();
}

std::map<std::string, size_t> EventsManager::HandlerCounts() const {
    std::map<std::string, size_t> counts;
    for (const auto& [key, list] : _handlersDictionary)
        if (!list.empty()) counts.emplace(key, list.size());
    return counts;
}

} // namespace sb
