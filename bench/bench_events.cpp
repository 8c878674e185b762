// The event bus: sending a key to ten handlers, the way UI buttons and the level talk to the game.
#include "AllocationCounter.h"

#include "core/EventsManager.h"
#include "platform/Engine.h"

#include <benchmark/benchmark.h>

namespace sb::bench {
namespace {

struct CountingHandler final : IEventHandler {
    int received = 0;
    void OnEvent(std::string_view, std::span<const std::any>) override { ++received; }
};

void BM_SendToTenHandlers(benchmark::State& state) {
    Engine engine;
    CountingHandler handlers[10];
    auto& bus = EventsManager::Instance();
    for (auto& h : handlers) bus.Subscribe("Game/EnemyDown", h);
    for (int i = 0; i < 10; ++i) bus.Send("Game/EnemyDown"); // warm: the snapshot buffer grows once
    AllocationScope allocations;
    for (auto _ : state) bus.Send("Game/EnemyDown");
    const uint64_t allocated = allocations.Allocations();
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) state.SkipWithError("a warm send allocated on the heap");
    for (auto& h : handlers) bus.Unsubscribe("Game/EnemyDown", h);
}
BENCHMARK(BM_SendToTenHandlers);

} // namespace
} // namespace sb::bench

BENCHMARK_MAIN();
