// The parts of the renderer that need no GPU: generated meshes and textures, the registry of
// drawables, render interpolation of physics bodies, camera matrices.
#include "platform/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderPose.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextureImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace sb {
namespace {

TEST(RenderMesh, EveryPrimitiveIsClosedOutwardWoundAndWithinItsBounds) {
    struct Case {
        PrimitiveType type;
        Vec3 halfExtent; // of the shape's box
    };
    // The shapes are centred on the origin. The capsule and cylinder are 2 units tall, the plane
    // is a flat 10 × 10 sheet with no height, and the rest fit a unit cube.
    const Case cases[] = {{PrimitiveType::Box, {0.5f, 0.5f, 0.5f}},      {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}},
                          {PrimitiveType::Capsule, {0.5f, 1, 0.5f}},     {PrimitiveType::Cylinder, {0.5f, 1, 0.5f}},
                          {PrimitiveType::Plane, {5, 0, 5}},             {PrimitiveType::Cone, {0.5f, 0.5f, 0.5f}},
                          {PrimitiveType::TaperedBox, {0.5f, 0.5f, 0.5f}}, {PrimitiveType::Blade, {0.5f, 0.5f, 0.5f}}};
    // A new primitive type without a row here stops the build, so it cannot slip through
    // unchecked.
    static_assert(std::size(cases) == kPrimitiveTypeCount, "every primitive is checked");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const MeshData m = BuildPrimitive(c.type);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Starts inside out, so the first vertex sets both corners.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        // Checked from both sides: a shape of the right size that sits off centre fails as well.
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hi[a], c.halfExtent[a], 1e-4f);
            EXPECT_NEAR(lo[a], -c.halfExtent[a], 1e-4f);
        }
        // The shadow fit trusts the radius to hold the whole shape.
        EXPECT_LE(m.boundingRadius, glm::length(c.halfExtent) + 1e-4f);
        for (const MeshVertex& v : m.vertices) ASSERT_LE(glm::length(v.position), m.boundingRadius + 1e-5f);
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
            // For a = (0,0,0), b = (0,1,0), d = (1,0,0) the product is (0,0,-1). Seen from -z with
            // x to the right, those corners run clockwise, so the product points at the viewer.
            const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            // A triangle without area gives a zero product, which has no direction to compare with
            // the normals.
            ASSERT_GT(glm::length(face), 0) << "degenerate triangle " << i / 3;
            // Clockwise seen from outside: the winding's normal agrees with the vertex normals.
            EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0) << "triangle " << i / 3;
        }
    }
}

TEST(RenderTexture, EveryNamedTextureIsGeneratedAndShapedAsNamed) {
    for (std::string_view name : TextureImage::kNames) {
        TextureImage img;
        ASSERT_TRUE(TextureImage::Generate(name, img)) << name;
        EXPECT_EQ(img.rgba.size(), static_cast<size_t>(img.width * img.height * 4)) << name;
    }
    TextureImage unknown;
    // A name that is not known must be refused, not answered with some default picture.
    EXPECT_FALSE(TextureImage::Generate("Arow", unknown));

    TextureImage arrow, dash, soft;
    TextureImage::Generate("Arrow", arrow);
    TextureImage::Generate("DashedTrail", dash);
    TextureImage::Generate("SoftParticle", soft);
    // The arrow points to +v: its head is wide near the top, its shaft narrow near the bottom.
    const auto widthAt = [](const TextureImage& t, int y) {
        // Counts the pixels of one row that are more than half opaque. Row 0 is the bottom, v = 0.
        int n = 0;
        for (int x = 0; x < t.width; ++x) n += t.AlphaAt(x, y) > 127;
        return n;
    };
    EXPECT_GT(widthAt(arrow, arrow.height * 2 / 3), 2 * widthAt(arrow, arrow.height / 4));
    EXPECT_EQ(widthAt(arrow, 0), 0) << "a clear margin, so tiles never bleed";
    // A dash then a gap along u.
    EXPECT_EQ(dash.AlphaAt(dash.width / 4, dash.height / 2), 255);
    // Three quarters along u is the middle of the gap, as one quarter is the middle of the dash.
    EXPECT_EQ(dash.AlphaAt(dash.width * 3 / 4, dash.height / 2), 0);
    // Opaque centre fading to nothing at the rim.
    EXPECT_GT(soft.AlphaAt(32, 32), 240);
    EXPECT_EQ(soft.AlphaAt(0, 32), 0);
}

TEST(RenderRegistry, DrawablesJoinOnActivationAndLeaveOnDeactivationOrDestruction) {
    Engine engine;
    RenderRegistry& reg = RenderRegistry::Get();
    // The registry is shared by the whole process, so this also fails if an earlier test left a
    // drawable behind.
    ASSERT_EQ(reg.meshes.Size(), 0u);
    Entity& a = engine.CreateEntity("A");
    Entity& b = engine.CreateEntity("B");
    Entity& c = engine.CreateEntity("C");
    MeshRenderer& ma = a.AddComponent<MeshRenderer>();
    MeshRenderer& mb = b.AddComponent<MeshRenderer>();
    MeshRenderer& mc = c.AddComponent<MeshRenderer>();
    EXPECT_EQ(reg.meshes.Items(), (std::vector<MeshRenderer*>{&ma, &mb, &mc}));

    b.SetActive(false);
    EXPECT_EQ(reg.meshes.Items(), (std::vector<MeshRenderer*>{&ma, &mc})) << "order kept";
    mc.SetEnabled(false);
    // The second call changes nothing and must not disturb the list.
    mc.SetEnabled(false);
    EXPECT_EQ(reg.meshes.Items(), (std::vector<MeshRenderer*>{&ma}));
    b.SetActive(true);
    mc.SetEnabled(true);
    // The two come back in the order b, c, so plain appending gives this list too. The check does
    // not settle where a drawable goes that rejoins ahead of others.
    EXPECT_EQ(reg.meshes.Items(), (std::vector<MeshRenderer*>{&ma, &mb, &mc}));
    engine.Destroy(a);
    // The list is read only after a step has followed Destroy.
    engine.Step();
    EXPECT_EQ(reg.meshes.Items(), (std::vector<MeshRenderer*>{&mb, &mc}));
    c.AddComponent<SpriteRenderer>();
    EXPECT_EQ(reg.sprites.Size(), 1u);
}

TEST(RenderRegistry, ARunLeavesTheListsEmptyForTheNext) {
    {
        // The inner scope ends the engine, with both components still active, before the lists are
        // looked at.
        Engine engine;
        engine.CreateEntity("Cam").AddComponent<Camera>();
        engine.CreateEntity("Box").AddComponent<MeshRenderer>();
    }
    EXPECT_EQ(RenderRegistry::Get().cameras.Size(), 0u);
    EXPECT_EQ(RenderRegistry::Get().meshes.Size(), 0u);
}

TEST(RenderPose, DynamicBodiesAndTheirChildrenDrawBetweenTheLastTwoSteps) {
    Engine engine;
    Entity& body = engine.CreateEntity("Body");
    auto& rb = body.AddComponent<RigidBody>();
    // Without gravity the body moves along x alone, so the child's height must stay exactly 1.
    rb.SetUseGravity(false);
    Entity& child = engine.CreateEntity("Part");
    child.GetTransform().SetParent(&body.GetTransform(), false);
    child.GetTransform().SetLocalPosition({0, 1, 0});
    rb.SetVelocity({10, 0, 0});
    for (int i = 0; i < 3; ++i) engine.Step();
    const Vec3 prev = rb.PreviousPosition(), now = body.GetTransform().Position();
    // The body must really have moved between the two steps. Otherwise the three alphas below
    // would expect the same x and prove nothing.
    ASSERT_GT(now.x - prev.x, 0.1f);

    struct Case {
        float alpha;
        float expectedX;
    };
    // Alpha 0 is the previous physics position and 1 the current one. With 1.0 and 1.2, an alpha
    // of 0.25 would give 1.05.
    for (const Case& c : {Case{0, prev.x}, Case{0.25f, glm::mix(prev.x, now.x, 0.25f)}, Case{1, now.x}}) {
        EXPECT_NEAR(RenderPose(body.GetTransform(), c.alpha).position.x, c.expectedX, 1e-4f) << c.alpha;
        // The child has no body of its own; it must follow its parent's blended pose, or parts
        // would jitter against the body they sit on.
        EXPECT_NEAR(RenderPose(child.GetTransform(), c.alpha).position.x, c.expectedX, 1e-4f) << c.alpha;
        EXPECT_NEAR(RenderPose(child.GetTransform(), c.alpha).position.y, 1, 1e-4f);
    }
    EXPECT_EQ(body.GetTransform().Position(), now) << "nothing written back";

    rb.SetKinematic(true);
    // At alpha 0 a dynamic body would be drawn at its previous position, so matching the current
    // one shows that blending is off.
    EXPECT_EQ(RenderPose(child.GetTransform(), 0).position.x, child.GetTransform().Position().x)
        << "kinematic bodies are drawn where they are";

    const float alpha = RenderInterpolationAlpha();
    EXPECT_GE(alpha, 0);
    EXPECT_LE(alpha, 1);
    // The share of a physics step still waiting to be simulated: 0.005 s left over from a 0.02 s
    // step would give 0.25.
    EXPECT_NEAR(alpha, engine.TimeData().physicsAccumulator / engine.TimeData().physicsStep, 1e-5);
}

TEST(RenderCamera, LooksAlongItsForwardAndRefusesWhatCannotShowAnything) {
    Engine engine;
    Entity& e = engine.CreateEntity("Cam");
    e.GetTransform().SetPosition({0, 0, -10});
    Camera& cam = e.AddComponent<Camera>();
    glm::mat4 view, proj;
    for (bool ortho : {false, true}) {
        cam.orthographic = ortho;
        ASSERT_TRUE(cam.Matrices(0.5f, view, proj));
        // The view applies first, then the projection. The point is 10 units in front of the
        // camera, up and to the right.
        const glm::vec4 ahead = proj * view * glm::vec4(1, 1, 0, 1);
        // Dividing by w matters for the perspective case; under the orthographic one w is 1.
        const Vec3 ndc = Vec3(ahead) / ahead.w;
        EXPECT_GT(ndc.x, 0) << "+x is right";
        EXPECT_GT(ndc.y, 0) << "+y is up";
        EXPECT_GT(ndc.z, -1);
        EXPECT_LT(ndc.z, 1) << "in front, inside the clip range";
        const glm::vec4 behind = proj * view * glm::vec4(0, 0, -20, 1);
        // The sign of w has to be tested too: in perspective a point behind the eye gets a
        // negative w, and the division alone could bring its depth back into range.
        EXPECT_FALSE(behind.z / behind.w > -1 && behind.z / behind.w < 1 && behind.w > 0) << "behind is clipped";
    }
    EXPECT_FALSE(cam.Matrices(0, view, proj)) << "zero-height target";
    // NaN makes ordinary comparisons false, so a check for "zero or less" alone would let it
    // through.
    EXPECT_FALSE(cam.Matrices(NAN, view, proj));
}

TEST(RenderFrame, GathersTheFrameWithoutTouchingGl) {
    Engine engine;
    Entity& camera = engine.CreateEntity("Cam");
    camera.AddComponent<Camera>();
    camera.GetTransform().SetPosition({0, 0, -10});
    // The loop index picks the first four primitive types, so the boxes are boxes in name only and
    // spread over different meshes.
    for (int i = 0; i < 4; ++i) engine.CreateEntity("Box").AddComponent<MeshRenderer>().mesh = static_cast<PrimitiveType>(i);
    // Squashed to no height, it cannot have its normals transformed, because that takes the
    // inverse of the scale.
    engine.CreateEntity("Flat").AddComponent<MeshRenderer>().GetTransform().SetLocalScale({1, 0, 1});
    engine.CreateEntity("Arrow").AddComponent<SpriteRenderer>().sprite = "Arrow";
    // Stands alone and is not added to the engine. BuildFrame still finds the drawables, because
    // they register themselves when activated.
    GlRenderer renderer;
    renderer.SetTarget(540, 960);
    renderer.BuildFrame();
    EXPECT_EQ(renderer.LastFrame().meshInstances, 4) << "a zero-scaled mesh is skipped, not drawn with NaN normals";
    EXPECT_EQ(renderer.LastFrame().cameras, 1);
    // The same scene once more, so the camera count can drop only because of the zero height.
    renderer.SetTarget(540, 0);
    renderer.BuildFrame();
    EXPECT_EQ(renderer.LastFrame().cameras, 0) << "no aspect, no camera";
}

} // namespace
} // namespace sb
