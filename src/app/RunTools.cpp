/*
 * Guards the command line's output paths and drives the recording, replay and trace around the
 * frame loop. OutputPathProblem resolves links and compares files before anything is opened for
 * writing. RunTools then works in stages: the constructor loads the replay, Start mounts the pack
 * and opens the trace, AttachInput adds the recorder, and BeforeFrame and AfterFrame bracket each
 * frame. The newest instance is the one Current returns.
 */
#include "app/RunTools.h"

#include "app/LevelPack.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"

#include <system_error>

namespace sb {

namespace fs = std::filesystem;

namespace {
RunTools* gCurrent = nullptr;

// Where writing `path` would land: links followed (a dangling one too: writing through it creates
// its target), and for a file that does not exist yet, the resolved folder plus its name.
fs::path Resolved(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    // The limit ends a cycle of links such as a -> b -> a, which would otherwise loop for ever.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative target counts from the link's own folder: /tmp/out -> ../save/x becomes
        // /tmp/../save/x.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Both there: the OS says (device and inode), which also sees hard links.
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        // If the OS cannot compare them, the resolved paths decide below.
        if (!ec) return same;
    }
    return Resolved(a) == Resolved(b);
}

// Compares whole path components, not text: under /a/b, the file /a/b/c gives "c" and is inside,
// while /a/bc gives "../bc" and is not. The folder itself gives "." and counts as inside.
bool IsUnder(const fs::path& file, const fs::path& folder) {
    const fs::path relative = Resolved(file).lexically_relative(Resolved(folder));
    return !relative.empty() && *relative.begin() != "..";
}
} // namespace

std::string OutputPathProblem(const CommandLine& options, const fs::path& assets, const fs::path& saveDir) {
    const std::pair<const char*, const fs::path*> outputs[] = {
        {"--trace", &options.trace}, {"--record", &options.record}, {"--screenshot", &options.screenshot},
        {"--audio-file", &options.audioFile}};
    for (const auto& [flag, path] : outputs) {
        if (path->empty()) continue;
        const std::string head = std::string(flag) + " " + path->string() + " ";
        const std::string tail = "; give it another file";
        for (const fs::path& saveFile : SaveStore::Files(saveDir))
            if (SameFile(*path, saveFile)) return head + "would overwrite the save file " + saveFile.string() + tail;
        if (!options.replay.empty() && SameFile(*path, options.replay))
            return head + "would overwrite the recording --replay reads" + tail;
        if (IsUnder(*path, assets))
            return head + "is inside the assets folder " + assets.string() + ", which the game reads" + tail;
        if (!options.levels.empty() && IsUnder(*path, options.levels))
            return head + "is inside the level pack folder " + options.levels.string() + ", which the game reads" + tail;
    }
    return {};
}

// The options are kept by reference and must outlive this object. The replay loads before gCurrent
// is set, so a throw leaves no dangling pointer there.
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
    // The pack goes first: if it throws, the trace file has not been truncated yet.
    if (!options_.levels.empty()) LoadLevelPack(engine, options_.levels);
    if (!options_.trace.empty()) trace_ = std::make_unique<FrameTrace>(engine, options_.trace);
}

void RunTools::AttachInput() {
    // Does nothing before Start, and a repeated call does not add a second recorder.
    if (inputAttached_ || !engine_) return;
    inputAttached_ = true;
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
