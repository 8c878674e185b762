// Engine core costs: a frame of many components, instantiating a template, loading a scene file,
// and proof that a steady frame makes no heap allocation.
#include "AllocationCounter.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace sb::bench {
namespace {

// A component that does almost no work of its own, so the frame benchmark mostly shows the
// engine's cost per component. The reflected names must match the JSON keys written by MakeAssets;
// count is not reflected and starts at 0.
class Counter : public Component {
public:
    int count = 0;
    float speed = 1;
    Ref<Entity> target;
    void Reflect(Fields& f) override {
        f("speed", speed);
        f("target", target);
    }

protected:
    void OnUpdate() override { ++count; }
};

// Writes a small project to a fixed folder in the temporary directory and returns its root. Each
// call overwrites the same files, so calling it again for another benchmark is harmless to their
// content.
std::filesystem::path MakeAssets() {
    auto root = std::filesystem::temp_directory_path() / "stillblade-bench-assets";
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "scenes");
    // The temporary stream closes at the end of this statement, so the file is complete before an
    // engine opens it.
    std::ofstream(root / "project.json") << R"({"scenes": ["scenes/Big"]})";

    // A 50-entity template: a root with 7 groups of 7 children, references between them.
    {
        // The enclosing block closes the stream, flushing the file before the function returns.
        std::ofstream t(root / "templates/Fifty.json");
        t << R"({"name": "Root", "id": "root", "components": [{"type": "Counter", "target": "#g0"}], "children": [)";
        // The root, 7 groups and 7 * 6 leaves make 1 + 7 + 42 = 50 entities. The root refers to
        // the first group, each group back to the root, and each leaf to its group, so references
        // run both up and down the tree.
        for (int g = 0; g < 7; ++g) {
            t << (g ? "," : "") << R"({"name": "G)" << g << R"(", "id": "g)" << g
              << R"(", "components": [{"type": "Counter", "target": "#root"}], "children": [)";
            for (int c = 0; c < 6; ++c)
                t << (c ? "," : "") << R"({"name": "C", "position": [1, 2, 3], "components": [{"type": "Counter", "speed": 2, "target": "#g)" << g << R"("}]})";
            t << "]}";
        }
        t << "]}";
    }
    // A 200-entity scene.
    {
        std::ofstream s(root / "scenes/Big.json");
        s << R"({"entities": [)";
        // Each entity targets the next one, and the last wraps round: (199 + 1) % 200 = 0. All but
        // the last therefore refer to an entity that comes later in the file.
        for (int i = 0; i < 200; ++i)
            s << (i ? "," : "") << R"({"name": "E)" << i << R"(", "id": "e)" << i << R"(", "position": [)" << i
              << R"(, 0, 0], "rotation": [0, 90, 0], "components": [{"type": "Counter", "speed": 3, "target": "#e)"
              << (i + 1) % 200 << R"("}]})";
        s << "]}";
    }
    return root;
}

void BM_FrameOf10000Components(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 10000; ++i) engine.CreateEntity("E").AddComponent<Counter>();
    // First-frame work is done before the allocation count begins.
    for (int i = 0; i < 3; ++i) engine.Step();
    AllocationScope allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        engine.Step();
        ++frames;
    }
    // Taken before the counter below is stored, since that insertion can itself allocate.
    const uint64_t allocated = allocations.Allocations();
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
    if (allocated != 0) state.SkipWithError("a steady frame allocated on the heap");
}
BENCHMARK(BM_FrameOf10000Components)->Unit(benchmark::kMicrosecond);

void BM_Instantiate50EntityTemplate(benchmark::State& state) {
    Engine engine(Engine::Options{MakeAssets(), nullptr});
    // The template is fetched once, outside the loop, so reading its file is not part of the
    // measured time.
    Entity& templ = engine.GetAssets().Template("templates/Fifty");
    for (auto _ : state) {
        Entity& copy = Instantiate(templ);
        benchmark::DoNotOptimize(&copy);
        // Destroying the copy and stepping the engine happen with the clock stopped, leaving only
        // Instantiate in the figure. Without this cleanup, copies would pile up from one iteration
        // to the next.
        state.PauseTiming();
        engine.Destroy(copy);
        engine.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate50EntityTemplate)->Unit(benchmark::kMicrosecond);

void BM_Load200EntitySceneFile(benchmark::State& state) {
    Engine engine(Engine::Options{MakeAssets(), nullptr});
    for (auto _ : state) {
        // Index 0 is the only scene listed in the project.json that MakeAssets writes.
        Scene& scene = engine.Scenes().LoadScene(0);
        benchmark::DoNotOptimize(&scene);
        // Unloading and the step that follows are kept off the clock, so the result is the cost of
        // loading alone.
        state.PauseTiming();
        engine.Scenes().UnloadSceneAsync(scene);
        engine.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load200EntitySceneFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sb::bench

using sb::bench::Counter;
// The files give the component type as plain "Counter", and the using declaration above lets the
// macro receive that same unqualified name.
SB_REGISTER_COMPONENT(Counter);

BENCHMARK_MAIN();
