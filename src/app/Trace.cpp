#include "app/Trace.h"

#include "actor/HealthComponent.h"
#include "app/NumberText.h"
#include "app/bot/AutoPlayer.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/TypeRegistry.h"
#include "platform/input/KeyboardInput.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tween.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "presentation/NewCameraController.h"
#include "ui/ScreensManager.h"

#include <iostream>

namespace sb {

namespace {

// A manager as its Instance() would find it, without making one when there is none: a trace
// that created the screens or level manager would change the run it describes.
template <class T>
T* Peek(const Engine& engine) {
    Entity* e = engine.FindEntity(TypeRegistry::NameOf(typeid(T)));
    return e ? e->GetComponent<T>() : nullptr;
}

void AppendString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendVec3(std::string& out, Vec3 v) {
    out += '[';
    AppendNumber(out, v.x);
    out += ',';
    AppendNumber(out, v.y);
    out += ',';
    AppendNumber(out, v.z);
    out += ']';
}

} // namespace

FrameTrace::FrameTrace(Engine& engine, const std::filesystem::path& file) : engine_(engine) {
    if (file == "-") {
        console_ = true;
        out_ = &std::cout;
    } else {
        // Binary mode keeps '\n' as one byte on every platform, so traces can be compared byte for
        // byte.
        file_.open(file, std::ios::binary | std::ios::trunc);
        if (!file_) throw LoadError(DisplayPath(file) + ": cannot write the trace");
    }
    keys_.reserve(1024);
    line_.reserve(2048);
    // The bus is remembered because Instance() may return another one by the time the destructor
    // runs.
    bus_ = &EventsManager::Instance();
    bus_->SetSendObserver(this);
}

FrameTrace::~FrameTrace() {
    // The bus is a per-run singleton and may already belong to a newer run; only unhook ourselves.
    if (bus_->GetSendObserver() == this) bus_->SetSendObserver(nullptr);
    out_->flush();
}

// The comma goes before every key but the first: "a" then "b" gives "a","b". Keys sent before the
// first frame land in the first line.
void FrameTrace::OnSend(std::string_view key) {
    if (!keys_.empty()) keys_ += ',';
    AppendString(keys_, key);
}

void FrameTrace::WriteFrame() {
    const TimeState& t = engine_.TimeData();
    std::string& o = line_;
    o.clear();
    o += "{\"frame\":";
    AppendNumber(o, t.framesRun);
    o += ",\"realTime\":";
    AppendNumber(o, t.realTime);
    o += ",\"gameTime\":";
    AppendNumber(o, t.gameTime);
    o += ",\"timeScale\":";
    AppendNumber(o, t.timeScale);
    o += ",\"physicsStep\":";
    AppendNumber(o, t.physicsStep);
    o += ",\"tweenTimeScale\":";
    AppendNumber(o, Tween::TimeScale());

    o += ",\"screen\":";
    const ScreensManager* screens = Peek<ScreensManager>(engine_);
    const ScreenBase* shown = screens ? screens->CurrentScreen() : nullptr;
    if (shown && shown->GetEntity().ActiveInHierarchy()) AppendString(o, shown->TypeName());
    else o += "null";

    const LevelManager* levels = Peek<LevelManager>(engine_);
    const LevelController* controller = levels ? levels->CurrentLevelController() : nullptr;
    const Player* player = controller ? controller->Player() : nullptr;
    o += ",\"player\":";
    if (player) {
        const PlayerMovementController* move = player->GetMovementController();
        const HealthComponent* health = player->GetHealthComponent();
        o += "{\"position\":";
        AppendVec3(o, player->GetTransform().Position());
        o += ",\"velocity\":";
        AppendVec3(o, move ? move->BodyVelocity() : Vec3(0));
        o += ",\"moving\":";
        o += move && move->IsMoving() ? "true" : "false";
        o += ",\"alive\":";
        o += health && health->IsAlive() ? "true" : "false";
        o += '}';
    } else {
        o += "null";
    }
    o += ",\"enemiesAlive\":";
    AppendNumber(o, controller ? controller->AliveEnemiesCount() : 0);
    const Level* level = controller ? dynamic_cast<const Level*>(controller->CurrentLevel()) : nullptr;
    o += ",\"portalOpen\":";
    o += level && level->CurrentPortal() ? "true" : "false";

    o += ",\"orthoSize\":";
    const NewCameraController* rig = NewCameraController::Instance();
    const Camera* camera = rig ? rig->cam.Get() : nullptr;
    if (camera) AppendNumber(o, camera->orthographicSize);
    else o += "null";

    // The bot's seed, when it plays another plan than the plain one (a trace without it: seed 0).
    if (const AutoPlayer* bot = AutoPlayer::Current(); bot && bot->Seed() != 0) {
        o += ",\"botSeed\":";
        AppendNumber(o, static_cast<long long>(bot->Seed()));
    }
    // What the keyboard and the focus did at this frame's input step, and whether the frame was a
    // paused one; neither field on a frame without them, so a trace of a run with neither is as
    // it always was.
    if (const KeyboardInput* keyboard = KeyboardInput::Current(); keyboard && !keyboard->FrameTransitions().empty()) {
        o += ",\"input\":[";
        bool first = true;
        for (const KeyboardInput::Transition& k : keyboard->FrameTransitions()) {
            if (!first) o += ',';
            first = false;
            o += '"';
            switch (k.op) {
            case Keyboard::Observer::Op::Press: o += "down "; break;
            case Keyboard::Observer::Op::Release: o += "up "; break;
            case Keyboard::Observer::Op::FocusLost: o += "focus lost"; break;
            case Keyboard::Observer::Op::FocusGained: o += "focus gained"; break;
            }
            o += Keyboard::NameOf(k.key);
            o += '"';
        }
        o += ']';
    }
    if (t.paused) o += ",\"paused\":true";
    o += ",\"keys\":[";
    o += keys_;
    o += "]}\n";
    keys_.clear();
    // On the console each line goes out whole at once, as its reader waits for it.
    if (console_) out_->write("trace: ", 7);
    out_->write(o.data(), static_cast<std::streamsize>(o.size()));
    if (console_) out_->flush();
}

} // namespace sb
