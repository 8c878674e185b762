#!/usr/bin/env bash
# Listeners hold their subscriptions as handles (Listen into a Subscriptions set or a Subscription
# member), so no game or engine code outside the channels themselves ends one by hand. A call on
# a channel object (`x.Unsubscribe(`, `x->Unregister(`, ...) is what this looks for; a
# component's own method of that name (LevelManager::UnSubscribe clears its handle set) is not a
# channel call.
set -u
root="$1"
channels='src/platform/Event.h|src/core/EventsManager\.(h|cpp)|src/core/CustomUpdater\.(h|cpp)|src/platform/animation/Animator\.(h|cpp)'
bad=$(cd "$root" && grep -rnE '(\.|->)\s*(Unsubscribe|UnSubscribe|Unregister|UnregisterUnscaled|UnregisterEvent)\s*\(' src \
    --include='*.h' --include='*.cpp' | grep -vE "^($channels):" || true)
if [ -n "$bad" ]; then echo "unsubscribed by hand (hold the handle from Listen instead):"; echo "$bad"; exit 1; fi
echo "ok: no subscription is ended by hand outside the channels"
