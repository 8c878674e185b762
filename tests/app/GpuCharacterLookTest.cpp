// How the characters, bullets and dead bodies read on a phone screen: the practice arena drawn at
// 540×960 under its own camera, each thing measured by the pixels it covers (the frame with it
// drawn against the frame without it, its shadows left out of both so only the figure counts).
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/input/Pointer.h"
#include "platform/input/Screen.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/window/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace sb {
namespace {

constexpr int kWidth = 540, kHeight = 960;

// The pixels one entity tree covers in the current frame.
struct Coverage {
    int pixels = 0;
    int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
    float meanLuma = 0;       // 0..255
    float meanSaturation = 0; // 0..1, (max - min) / max of each pixel
    int maxLuma = 0;
    int Width() const { return pixels ? maxX - minX + 1 : 0; }
    int Height() const { return pixels ? maxY - minY + 1 : 0; }
    bool TouchesEdge() const { return pixels && (minX == 0 || minY == 0 || maxX == kWidth - 1 || maxY == kHeight - 1); }
};

class GpuCharacterLook : public ::testing::Test {
protected:
    static GlWindow* SharedWindow(std::string& error) {
        static std::string firstError;
        static GlWindow* window = [] {
            GlWindow::Options o;
            o.title = "character look test";
            o.hidden = true;
            o.resizable = false;
            o.highDpi = false;
            o.vsync = false;
            o.videoDriver = "offscreen";
            return GlWindow::Create(o, firstError).release();
        }();
        error = firstError;
        return window;
    }

    void SetUp() override {
        std::string error;
        window_ = SharedWindow(error);
        if (!window_) GTEST_SKIP() << "no OpenGL context here: " << error;
        window_->MakeCurrent();
        int w = 0, h = 0;
        window_->DrawableSize(w, h);
        if (w != kWidth || h != kHeight) GTEST_SKIP() << "the offscreen drawable is " << w << "x" << h;
        engine_ = std::make_unique<Engine>(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        renderer_ = &engine_->AddSystem<GlRenderer>();
        renderer_->SetTarget(kWidth, kHeight);
        Screen::SetSize(kWidth, kHeight);
        CommandLine practice;
        practice.scene = "TestArena";
        LoadStartScenes(*engine_, practice);
        Frames(150); // the player lands, and the landing crouch has eased into the idle stance
        player_ = engine_->FindEntity("Player");
        target_ = engine_->FindEntity("Target");
        ASSERT_NE(player_, nullptr);
        ASSERT_NE(target_, nullptr);
    }
    void TearDown() override { engine_.reset(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(1.0 / 60);
    }
    void Draw(std::vector<unsigned char>& rgba) {
        renderer_->Render();
        ASSERT_TRUE(ReadPixels(kWidth, kHeight, rgba));
    }
    void Save(const std::string& name, const std::vector<unsigned char>& rgba) {
        if (const char* dir = std::getenv("STILLBLADE_SCREENSHOTS")) WritePng(std::string(dir) + "/" + name + ".png", kWidth, kHeight, rgba);
    }

    // What `root`'s meshes cover, drawn without shadows against the same frame without them.
    Coverage Measure(Entity& root, const std::string& name) {
        std::vector<MeshRenderer*> meshes;
        root.GetComponentsInChildren(meshes);
        std::vector<bool> shadows;
        for (MeshRenderer* m : meshes) {
            shadows.push_back(m->castShadows);
            m->castShadows = false;
        }
        std::vector<unsigned char> with, without;
        Draw(with);
        for (MeshRenderer* m : meshes) m->SetEnabled(false);
        Draw(without);
        for (size_t i = 0; i < meshes.size(); ++i) {
            meshes[i]->SetEnabled(true);
            meshes[i]->castShadows = shadows[i];
        }
        Save(name, with);
        Coverage c;
        double luma = 0, saturation = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
                int diff = 0;
                for (int k = 0; k < 3; ++k) diff += std::abs(with[i + k] - without[i + k]);
                if (diff <= 24) continue;
                const int r = with[i], g = with[i + 1], b = with[i + 2];
                const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
                const int l = (299 * r + 587 * g + 114 * b) / 1000;
                ++c.pixels;
                c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
                c.maxLuma = std::max(c.maxLuma, l);
                luma += l;
                saturation += hi > 0 ? static_cast<double>(hi - lo) / hi : 0;
            }
        }
        if (c.pixels) {
            c.meanLuma = static_cast<float>(luma / c.pixels);
            c.meanSaturation = static_cast<float>(saturation / c.pixels);
        }
        return c;
    }

    // A still copy of a template's meshes in its authored pose, standing at `at` and turned by
    // `yaw`: the figure as the template builds it, without the behaviour that needs a level.
    Entity& Figure(const char* templatePath, Vec3 at, float yaw) {
        Entity& tpl = engine_->GetAssets().Template(templatePath);
        Entity& root = engine_->CreateEntity("Figure");
        root.GetTransform().SetPosition(at);
        root.GetTransform().SetEulerAngles({0, yaw, 0});
        std::vector<MeshRenderer*> meshes;
        tpl.GetComponentsInChildren(meshes, true);
        for (MeshRenderer* m : meshes) {
            const Transform::WorldPose pose = m->GetTransform().World();
            Entity& piece = engine_->CreateEntity("Piece");
            piece.GetTransform().SetParent(&root.GetTransform(), false);
            piece.GetTransform().SetLocalPosition(pose.position);
            piece.GetTransform().SetLocalRotation(pose.rotation);
            piece.GetTransform().SetLocalScale(pose.scale);
            auto& copy = piece.AddComponent<MeshRenderer>();
            copy.mesh = m->mesh;
            copy.color = m->color;
            copy.castShadows = m->castShadows;
        }
        return root;
    }

    GlWindow* window_ = nullptr;
    std::unique_ptr<Engine> engine_;
    GlRenderer* renderer_ = nullptr;
    Entity* player_ = nullptr;
    Entity* target_ = nullptr;
};

// A standing character must read on a phone: at least 70 px tall in a 960 px portrait frame.
TEST_F(GpuCharacterLook, EveryKindStandsAtLeast70PxTallUnderTheArenaCamera) {
    const Coverage player = Measure(*player_, "look-player");
    EXPECT_GE(player.Height(), 70) << "the player, idle";
    EXPECT_FALSE(player.TouchesEdge());
    const Coverage dummy = Measure(*target_, "look-dummy");
    EXPECT_GE(dummy.Height(), 70) << "the training dummy (the bare rig)";

    const Vec3 beside = player_->GetTransform().Position() + Vec3(2.5f, 0, 0);
    struct Kind {
        const char* path;
        float yaw;
    };
    // Facing the camera as enemies do at a level's start, and turned away as the player runs.
    const Kind kinds[] = {{"templates/Player", 0},    {"templates/Gunner", 180},   {"templates/Grenadier", 180},
                          {"templates/Swordsman", 180}, {"templates/Gunner", 90}, {"templates/Swordsman", 0}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(k.path) + " turned " + std::to_string(k.yaw));
        Entity& figure = Figure(k.path, beside, k.yaw);
        const Coverage c = Measure(figure, std::string("look-") + (k.path + 10));
        EXPECT_GE(c.Height(), 70);
        EXPECT_LE(c.Height(), 140) << "a figure, not a scenery piece";
        EXPECT_FALSE(c.TouchesEdge());
        figure.SetActive(false);
    }
}

// A bullet is a bright core at least 10 px across with a streak behind it along its flight.
TEST_F(GpuCharacterLook, ABulletIsABrightCoreOfAtLeastTenPixelsWithATrail) {
    // Flying across the screen (+x) at the height a gun fires from.
    Entity& bullet = Figure("templates/Bullet", player_->GetTransform().Position() + Vec3(2, 1.25f, 0), 90);
    const Coverage c = Measure(bullet, "look-bullet");
    EXPECT_GE(c.Height(), 10);
    EXPECT_GE(c.Width(), 10);
    EXPECT_GE(c.Width(), 2 * c.Height()) << "the trail draws it out along the flight";
    EXPECT_GE(c.maxLuma, 225) << "a bright core";
}

// A body killed by a dash darkens and loses its colour within half a second of real time, even
// though the next aim slows the game to a tenth.
TEST_F(GpuCharacterLook, ADashedKillDarkensAndGreysTheBodyWithinHalfASecond) {
    const Coverage alive = Measure(*target_, "look-alive");
    ASSERT_GT(alive.pixels, 500);
    Puppet* puppet = target_->GetComponentInChildren<Puppet>();
    ASSERT_NE(puppet, nullptr);
    Pointer::Press({270, 420});
    Frames(2);
    Pointer::Move({270, 140}); // straight down: a full dash up-screen at the dummy
    Frames(20);
    Pointer::Release();
    int frames = 0;
    for (; frames < 240 && !puppet->IsDead(); ++frames) Frames(1);
    ASSERT_TRUE(puppet->IsDead()) << "the dash kills the dummy";
    Pointer::Press({270, 480}); // the next aim: time slows
    Pointer::Move({270, 420});
    Frames(30);
    const Coverage dead = Measure(*target_, "look-dead");
    Pointer::Release();
    ASSERT_GT(dead.pixels, 200) << "the body is still in view";
    EXPECT_LT(dead.meanLuma, 0.75f * alive.meanLuma) << "darker: " << alive.meanLuma << " -> " << dead.meanLuma;
    EXPECT_LT(dead.meanSaturation, 0.7f * alive.meanSaturation)
        << "greyer: " << alive.meanSaturation << " -> " << dead.meanSaturation;
}

} // namespace
} // namespace sb
