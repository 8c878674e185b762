#include "app/RunTools.h"

#include "app/LevelPack.h"
#include "platform/Engine.h"
#include "platform/input/PointerInput.h"

namespace sb {

namespace {
RunTools* gCurrent = nullptr;
}

RunTools::RunTools(const CommandLine& options) : options_(options) {
    if (!options.replay.empty()) replay_ = InputReplay::Load(options.replay);
    gCurrent = this;
}

RunTools::~RunTools() {
    if (gCurrent == this) gCurrent = nullptr;
}

RunTools* RunTools::Current() { return gCurrent; }

void RunTools::Start(Engine& engine) {
    engine_ = &engine;
    if (!options_.levels.empty()) LoadLevelPack(engine, options_.levels);
    if (!options_.trace.empty()) trace_ = std::make_unique<FrameTrace>(engine, options_.trace);
}

void RunTools::AttachInput() {
    if (inputAttached_ || !engine_) return;
    inputAttached_ = true;
    if (options_.record.empty() && !replay_) return;
    // The pointer system is made here in a recorded run and in its replay alike, so both runs
    // have their systems in the same order.
    PointerInput::Get();
    if (!options_.record.empty()) engine_->AddSystem<InputRecorder>(*engine_, options_.record);
}

bool RunTools::BeforeFrame() {
    if (!replay_) return true;
    if (replayed_ >= replay_->FrameCount()) return false;
    replay_->Play(replayed_++);
    return true;
}

void RunTools::AfterFrame() {
    if (trace_) trace_->WriteFrame();
}

} // namespace sb
