// The Collider: the segment test on one triangle, the last-hit priority, the nearest hit of
// the full search, attaching and sweeping, and instances or models that go away.
#include "models_fixture.h"

namespace models_test {
namespace {

class ColliderTest : public ModelsFixture {
protected:
    // A triangle in the plane y = 0 around the origin.
    ModelClass* Floor(bool collidable = true)
    {
        return HandModel(scene_, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, collidable);
    }

    const float* FloorRecord(ModelClass* floor) { return FirstGroup(floor)->triangles[0].plane; }
};

TEST_F(ColliderTest, TheSegmentTest)
{
    const float* record = FloorRecord(Floor());
    // The edge from (1, 0, -1) to (0, 0, 1) passes x = 0.5 at z = 0.
    const struct {
        const char* what;
        Vector3 p0, p1;
        bool hits;
        Vector3 at;
    } cases[] = {
        {"straight down", {0, 5, 0}, {0, -5, 0}, true, {0, 0, 0}},
        {"straight up", {0, -5, 0}, {0, 5, 0}, true, {0, 0, 0}},
        {"ending on the face", {0, 5, 0}, {0, 0, 0}, true, {0, 0, 0}},
        {"starting on the face", {0, 0, 0}, {0, -5, 0}, true, {0, 0, 0}},
        {"stopping short", {0, 5, 0}, {0, 1, 0}, false, {}},
        {"parallel in the plane", {-5, 0, 0}, {5, 0, 0}, false, {}},
        {"parallel above", {-5, 1, 0}, {5, 1, 0}, false, {}},
        {"0.005 outside an edge", {0.50559f, 1, 0}, {0.50559f, -1, 0}, true, {0.50559f, 0, 0}},
        {"0.02 outside an edge", {0.52236f, 1, 0}, {0.52236f, -1, 0}, false, {}},
    };
    for (const auto& c : cases) {
        Vector3 out{99, 99, 99};
        EXPECT_EQ(SegmentHitsTriangle(record, &out, &c.p0, &c.p1), c.hits) << c.what;
        if (c.hits) {
            EXPECT_NEAR(out.x, c.at.x, 1e-5) << c.what;
            EXPECT_NEAR(out.y, c.at.y, 1e-5) << c.what;
            EXPECT_NEAR(out.z, c.at.z, 1e-5) << c.what;
        }
    }
}

TEST_F(ColliderTest, TheNearestHitWinsUntilTheLastHitIsMetAgain)
{
    ModelClass* lowModel = Floor();
    ModelClass* highModel = Floor();
    InstanceClass* low = scene_->NewInstance(lowModel);
    InstanceClass* high = scene_->NewInstance(highModel);
    high->SetPosition(0.0f, 2.0f, 0.0f);

    Collider probe;
    ASSERT_TRUE(probe.CastXYZ(0, 5, 0, 0, -5, 0));
    EXPECT_EQ(probe.hitInstance, high);
    EXPECT_NEAR(probe.hitPoint.y, 2.0f, 1e-5);
    EXPECT_NEAR(probe.hitLocalPoint.y, 0.0f, 1e-5);
    EXPECT_EQ(probe.hitTriangle, &FirstGroup(highModel)->triangles[0]);

    // A cast that meets only the low floor, then the long one again: the low floor is tried
    // first and kept, though the high one is nearer.
    ASSERT_TRUE(probe.CastXYZ(0, 1, 0, 0, -5, 0));
    EXPECT_EQ(probe.hitInstance, low);
    ASSERT_TRUE(probe.CastXYZ(0, 5, 0, 0, -5, 0));
    EXPECT_EQ(probe.hitInstance, low);

    // A model no longer collidable stays testable as the last hit, but the full search
    // passes it over.
    lowModel->collidable = 0;
    EXPECT_TRUE(probe.CastXYZ(0, 1, 0, 0, -5, 0));
    EXPECT_EQ(probe.hitInstance, low);
    EXPECT_FALSE(probe.CastXYZ(5, 1, 5, 5, -5, 5));
    EXPECT_EQ(probe.hitInstance, low);  // kept after the miss
    EXPECT_FALSE(probe.CastXYZ(0, 1, 0, 0, -5, 0));

    // The ignored instance is skipped by the full search.
    probe.ignoreInstance = high;
    EXPECT_FALSE(probe.CastXYZ(0, 5, 0, 0, -5, 0));
}

TEST_F(ColliderTest, AttachingAndSweeping)
{
    Collider probe;
    EXPECT_EQ(probe.owner, nullptr);
    probe.CastXYZ(0, 1, 0, 0, -1, 0);
    EXPECT_EQ(probe.owner, scene_);
    EXPECT_EQ(scene_->colliderList, &probe);
    EXPECT_EQ(scene_->attachCount, 1);

    scene_->SweepColliders();
    EXPECT_EQ(probe.owner, scene_);
    EXPECT_EQ(scene_->attachCount, 0);
    probe.CastXYZ(0, 1, 0, 0, -1, 0);  // casting alone does not attach again
    scene_->SweepColliders();
    EXPECT_EQ(probe.owner, nullptr);
    EXPECT_EQ(scene_->colliderList, nullptr);
    probe.CastXYZ(0, 1, 0, 0, -1, 0);
    EXPECT_EQ(probe.owner, scene_);

    // Attached again between the sweeps, it stays; a destroyed collider leaves the list.
    {
        Collider other;
        other.Attach();
        probe.Attach();
        scene_->SweepColliders();
        scene_->SweepColliders();
        EXPECT_EQ(probe.owner, nullptr);
        other.Attach();
        scene_->SweepColliders();
        EXPECT_EQ(other.owner, scene_);
        EXPECT_EQ(scene_->colliderList, &other);
    }
    EXPECT_EQ(scene_->colliderList, nullptr);
    scene_->AttachCollider(nullptr);
}

TEST_F(ColliderTest, InstancesAndModelsThatGoAreForgotten)
{
    ModelClass* model = Floor();
    InstanceClass* inst = scene_->NewInstance(model);
    Collider probe;
    ASSERT_TRUE(probe.CastXYZ(0, 1, 0, 0, -1, 0));
    scene_->DeleteInstance(inst);
    EXPECT_FALSE(probe.hit);
    EXPECT_EQ(probe.hitInstance, nullptr);
    EXPECT_TRUE(probe.detachMark);
    EXPECT_EQ(scene_->instanceCount, 0);
    scene_->PurgeDead();
    EXPECT_FALSE(probe.CastXYZ(0, 1, 0, 0, -1, 0));

    // A model killed under a hit: the hit goes, and its instance draws nothing.
    InstanceClass* again = scene_->NewInstance(model);
    ASSERT_TRUE(probe.CastXYZ(0, 1, 0, 0, -1, 0));
    scene_->Kill(model);
    scene_->PurgeDead();
    EXPECT_EQ(probe.hitTriangle, nullptr);
    EXPECT_FALSE(probe.hit);
    EXPECT_EQ(again->model, nullptr);
    EXPECT_FALSE(probe.CastXYZ(0, 1, 0, 0, -1, 0));
}

TEST(ColliderWithoutScene, CastsFindNothing)
{
    Collider probe;
    EXPECT_FALSE(probe.CastXYZ(0, 1, 0, 0, -1, 0));
    probe.Attach();
    EXPECT_EQ(probe.owner, nullptr);
}

}  // namespace
}  // namespace models_test
