/*
 * Checks that the two analytics components start their SDKs once per engine run, outlive the scene
 * they came from and report failures, with offline SDK objects recording the calls they receive.
 * Installed SDKs last for one engine run, so a test makes the engine first, installs its objects
 * next, and only then loads the boot scene or adds a component. The social SDK is initialised as
 * its entity is created and the attribution SDK in the first frame, which is why checks stand on
 * both sides of a step.
 */
#include "periphery/AttributionAnalytics.h"
#include "periphery/AttributionAnalyticsData.h"
#include "periphery/SocialAnalytics.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/Scene.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "platform/analytics/OfflineAttributionSdk.h"
#include "platform/analytics/OfflineSocialSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sb {
namespace {

constexpr int BootIndex = 0;
constexpr int EmptyIndex = 1;
// Must match the data file: ExpectedStart compares the recorded calls with it, and the leak test
// searches the output for it. If the two differed, that search would find nothing and pass.
constexpr const char* DevKey = "k3Y-test-9Qx7Lm2"; // tests/data/periphery/data/AttributionAnalyticsData.json
using Kind = OfflineAttributionSdk::Call::Kind;

class AnalyticsTest : public ::testing::Test {
protected:
    // In the initialiser the outer name is the member and the inner one the parameter; the body
    // needs this-> because the parameter hides the member there.
    explicit AnalyticsTest(OfflineSocialSdk::Behaviour social = {})
        : social(std::make_shared<OfflineSocialSdk>(social)) {
        AnalyticsSdks::InstallAttribution(attribution);
        AnalyticsSdks::InstallSocial(this->social);
    }

    // Declared before the SDK objects, so the engine already exists when the constructor body
    // installs them.
    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr}};
    std::shared_ptr<OfflineAttributionSdk> attribution = std::make_shared<OfflineAttributionSdk>();
    std::shared_ptr<OfflineSocialSdk> social;

    // Compared as a whole list, so a missing, extra or reordered call fails. Init repeats the key
    // given in the first call.
    const std::vector<OfflineAttributionSdk::Call> ExpectedStart() const {
        return {{Kind::SetDeveloperKey, DevKey, ""},
                {Kind::SetAppId, "com.example.stillblade", ""},
                {Kind::Init, DevKey, OfflineAttributionSdk::ReceiverName}};
    }
};

TEST_F(AnalyticsTest, BothSdksStartOnceInOrderAndTheirEntitiesSurviveSceneLoads) {
    Scene& boot = engine.Scenes().LoadScene(BootIndex);
    EXPECT_EQ(social->InitCalls(), 1) << "the social SDK starts on creation";
    EXPECT_TRUE(attribution->Calls().empty()) << "the attribution SDK starts before the first frame";
    engine.Step();
    EXPECT_EQ(attribution->Calls(), ExpectedStart());
    EXPECT_EQ(social->Activations(), 1);
    EXPECT_TRUE(AttributionAnalytics::isExsist);
    EXPECT_TRUE(SocialAnalytics::isExsist);

    // After the unload and the step, an entity can still be found only if it has left the boot
    // scene for the persistent one.
    engine.Scenes().UnloadSceneAsync(boot);
    engine.Step();
    for (const char* name : {"AttributionAnalytics", "SocialAnalytics"}) {
        Entity* e = engine.FindEntity(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->GetScene(), &engine.PersistentScene()) << name;
    }
}

TEST_F(AnalyticsTest, ASecondCopyRemovesItsOwnEntityAndInitialisesNothing) {
    engine.Scenes().LoadScene(BootIndex);
    engine.Step();
    Entity* first = engine.FindEntity("AttributionAnalytics");

    // The first boot scene is still loaded here, so the originals and their copies exist side by
    // side.
    Scene& again = engine.Scenes().LoadScene(BootIndex);
    std::vector<Entity*> copies;
    for (size_t i = 0; i < again.RootCount(); ++i) copies.push_back(&again.Root(i));
    for (int i = 0; i < 3; ++i) engine.Step();

    EXPECT_EQ(attribution->Calls(), ExpectedStart());
    EXPECT_EQ(social->InitCalls(), 1);
    EXPECT_EQ(social->Activations(), 1);
    ASSERT_EQ(again.RootCount(), 1u) << "only the scene's own entity stays";
    EXPECT_EQ(again.Root(0).Name(), "BootCamera");
    // Comparing addresses shows that the original survived, not a copy that took its place under
    // the same name.
    EXPECT_EQ(engine.FindEntity("AttributionAnalytics"), first);
}

// An entity that moves itself to the persistent scene while its scene activates must not keep
// the scene's next root from activating.
TEST_F(AnalyticsTest, TheOtherEntitiesOfTheBootSceneStillActivate) {
    engine.Scenes().LoadScene(BootIndex);
    engine.Step();
    EXPECT_NE(engine.FindEntity("SocialAnalytics"), nullptr);
    EXPECT_NE(engine.FindEntity("BootCamera"), nullptr);
}

TEST(AnalyticsRuns, OnceIsPerRunOfTheEngine) {
    // The flags are static, so a value left by run 0 would show up in run 1 before its scene loads
    // and keep the components from starting. Each run gets its own SDK object, so its counts begin
    // at zero.
    for (int run = 0; run < 2; ++run) {
        Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr});
        EXPECT_FALSE(AttributionAnalytics::isExsist) << "run " << run;
        EXPECT_FALSE(SocialAnalytics::isExsist) << "run " << run;
        auto sdk = std::make_shared<OfflineSocialSdk>();
        AnalyticsSdks::InstallSocial(sdk);
        engine.Scenes().LoadScene(BootIndex);
        engine.Step();
        EXPECT_EQ(sdk->InitCalls(), 1) << "run " << run;
        EXPECT_EQ(sdk->Activations(), 1) << "run " << run;
    }
}

TEST(SocialAnalyticsStart, FollowsWhatTheSdkReports) {
    // The behaviour flags say, in order, whether the SDK is already initialised, whether init
    // succeeds and whether it completes later. An SDK that is already initialised gets no init
    // call but is still activated, and a failed init costs one info line and no activation.
    const struct {
        const char* name;
        OfflineSocialSdk::Behaviour behaviour;
        int initCalls;
        int activations;
        int infoLines;
    } cases[] = {
        {"fresh SDK", {false, true, false}, 1, 1, 0},
        {"already initialised", {true, true, false}, 0, 1, 0},
        {"init fails", {false, false, false}, 1, 0, 1},
        {"init completes later", {false, true, true}, 1, 1, 0},
        {"init fails later", {false, false, true}, 1, 0, 1},
    };
    for (const auto& c : cases) {
        Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr});
        auto sdk = std::make_shared<OfflineSocialSdk>(c.behaviour);
        AnalyticsSdks::InstallSocial(sdk);
        // Starts after the engine is built, so lines logged during its construction do not count.
        LogCapture log;
        engine.CreateEntity("SocialAnalytics").AddComponent<SocialAnalytics>();
        engine.Step();
        // While init is pending nothing may be activated; the test then completes it by hand, and
        // the totals below must match those of an immediate answer.
        if (c.behaviour.completeLater) {
            EXPECT_EQ(sdk->Activations(), 0) << c.name;
            sdk->CompletePendingInit();
        }
        EXPECT_EQ(sdk->InitCalls(), c.initCalls) << c.name;
        EXPECT_EQ(sdk->Activations(), c.activations) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Info), c.infoLines) << c.name;
        // The total equals the info count, which rules out warnings and errors as well.
        EXPECT_EQ(log.Lines().size(), static_cast<size_t>(c.infoLines)) << c.name;
        if (c.infoLines) {
            EXPECT_TRUE(log.Contains(LogLevel::Info, "social network SDK")) << c.name;
        }
    }
}

TEST(SocialAnalyticsStart, ACompletionAfterTheRunEndedIsIgnored) {
    // Made outside the block so that it outlives the engine with its init still pending. The init
    // is set to succeed, so a completion that still reached the component would show up as an
    // activation.
    auto sdk = std::make_shared<OfflineSocialSdk>(OfflineSocialSdk::Behaviour{false, true, true});
    {
        Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr});
        AnalyticsSdks::InstallSocial(sdk);
        engine.CreateEntity("SocialAnalytics").AddComponent<SocialAnalytics>();
        engine.Step();
    }
    sdk->CompletePendingInit(); // the component is gone: nothing to call
    EXPECT_EQ(sdk->Activations(), 0);
}

TEST(AttributionAnalyticsStart, TheDeveloperKeyNeverReachesTheLogOrTheOutput) {
    // Unlike in the test above, capture begins before the engine exists, so its startup lines are
    // searched too.
    LogCapture log;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr});
        auto sdk = std::make_shared<OfflineAttributionSdk>();
        AnalyticsSdks::InstallAttribution(sdk);
        // A failing social SDK puts exactly one known line in the log, so the count below also
        // proves that the capture works.
        AnalyticsSdks::InstallSocial(std::make_shared<OfflineSocialSdk>(OfflineSocialSdk::Behaviour{false, false, false}));
        engine.Scenes().LoadScene(BootIndex);
        // The second load sends the duplicate components down their own path, which must not
        // reveal the key either.
        engine.Scenes().LoadScene(BootIndex);
        for (int i = 0; i < 3; ++i) engine.Step();
        // Without this, a run in which the key was never used would pass every search below.
        ASSERT_FALSE(sdk->Calls().empty());

        // Dumping the data asset's fields is another way out for the key. The package name must be
        // present, so an empty dump cannot pass.
        nlohmann::json dumped;
        Fields dump = Fields::ForDump(dumped);
        engine.GetAssets().Data("data/AttributionAnalyticsData").Reflect(dump);
        EXPECT_EQ(dumped.dump().find(DevKey), std::string::npos) << dumped.dump();
        EXPECT_EQ(dumped["androidPackageName"], "com.example.stillblade");
    }
    // Read after the block, so anything printed while the engine shuts down is included.
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(DevKey), std::string::npos);
    EXPECT_EQ(log.Lines().size(), 1u) << "only the social SDK's failure line";
    for (const auto& [level, line] : log.Lines()) EXPECT_EQ(line.find(DevKey), std::string::npos) << line;
}

TEST(AttributionAnalyticsStart, WithoutItsDataItSaysSoAndStartsNothing) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr});
    auto sdk = std::make_shared<OfflineAttributionSdk>();
    AnalyticsSdks::InstallAttribution(sdk);
    LogCapture log;
    // Added by hand, the component has no data asset, unlike the one the boot scene brings.
    engine.CreateEntity("AttributionAnalytics").AddComponent<AttributionAnalytics>();
    engine.Step();
    EXPECT_TRUE(sdk->Calls().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'data' is not set"));
}

TEST(AnalyticsSdksRegistry, EachRunStartsWithOfflineStandIns) {
    auto installed = std::make_shared<OfflineSocialSdk>(OfflineSocialSdk::Behaviour{true, true, false});
    {
        Engine engine;
        AnalyticsSdks::InstallSocial(installed);
        EXPECT_EQ(&AnalyticsSdks::Social(), installed.get());
    }
    // The test still holds the old SDK object, so its address cannot be reused and the comparison
    // below is reliable.
    Engine next;
    EXPECT_NE(&AnalyticsSdks::Social(), installed.get());
    // The pointer form of dynamic_cast gives null for another type, so a wrong default fails the
    // check instead of throwing.
    EXPECT_NE(dynamic_cast<OfflineSocialSdk*>(&AnalyticsSdks::Social()), nullptr);
    EXPECT_NE(dynamic_cast<OfflineAttributionSdk*>(&AnalyticsSdks::Attribution()), nullptr);
}

} // namespace
} // namespace sb
