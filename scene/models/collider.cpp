/*
 * Casts a line segment against the triangles of scene instances. Cast first retries the instance
 * it hit last and accepts any hit on it. Failing that, it walks every instance of the scene by
 * type id, and CastInstance keeps the hit with the smallest squared distance from the segment
 * start. CastInstance moves the segment into the instance's model space with inverseWorld and
 * tests each triangle record of each live group with SegmentHitsTriangle. On a hit it fills every
 * hit field, turning the point back into world space with the world matrix. The hit fields persist
 * between casts and steer the next call.
 */
#include "scene/models/collider.h"

#include "foundation/type_ids.h"
#include "scene/models/group_class.h"
#include "scene/models/instance_class.h"
#include "scene/models/model_class.h"
#include "scene/scene_manager.h"

namespace {

// Squared distances at or past this are never taken by the full search.
constexpr double kFarthestHit = 10000000.0;
// How far outside an edge a point may lie and still count as inside.
constexpr float kEdgeTolerance = 0.01f;

// Signed value of the plane a, b, c, d at p: zero on the plane, positive on the side its normal
// points to.
float PlaneValue(const float* plane, const Vector3& p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

}  // namespace

// Solves the face plane for t along p0 + t * (p1 - p0), accepts t only in [0, 1], then requires
// the point to pass all three edge planes.
bool SegmentHitsTriangle(const float record[16], Vector3* out, const Vector3* p0, const Vector3* p1)
{
    const float* face = record + 12;
    const Vector3 d{p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
    // Dot of the face normal with the segment direction; both signs are accepted, so the face is
    // hit from either side.
    const float denominator = face[0] * d.x + face[1] * d.y + face[2] * d.z;
    // Parallel to the face, or no number: no hit.
    if (!(denominator < 0.0f || denominator > 0.0f)) {
        return false;
    }
    // Example: face z = 0 as (0, 0, 1, 0), p0.z = 2, p1.z = -2 gives denominator -4 and t = -2 /
    // -4 = 0.5, the point at z = 0. An end point lying on the face gives t = 0 or 1 and still
    // counts.
    const float t = -(face[0] * p0->x + face[1] * p0->y + face[2] * p0->z + face[3]) / denominator;
    if (!(t >= 0.0f && t <= 1.0f)) {
        return false;
    }
    out->SetXYZ(p0->x + t * d.x, p0->y + t * d.y, p0->z + t * d.z);
    for (int32_t e = 0; e < 3; ++e) {
        // A point may lie up to kEdgeTolerance outside an edge plane and still be inside.
        if (PlaneValue(record + e * 4, *out) > kEdgeTolerance) {
            return false;
        }
    }
    return true;
}

Collider::Collider()
    : nextCollider(nullptr), prevCollider(nullptr), owner(nullptr),
      hit(false), hitPoint{0.0f, 0.0f, 0.0f}, hitLocalPoint{0.0f, 0.0f, 0.0f}, hitNormal{0.0f, 0.0f, 0.0f},
      hitInstance(nullptr), ignoreInstance(nullptr), hitTriangle(nullptr), hitMaterial(nullptr), detachMark(false),
      hitModel(nullptr)
{
}

Collider::~Collider()
{
    // Unlinks from the Scene Manager's list so the list does not keep this collider after
    // deletion.
    if (owner != nullptr) {
        owner->DetachCollider(this);
    }
}

void Collider::Attach()
{
    // Without a Scene Manager the collider stays unattached; Cast attaches it on a later call if
    // one exists by then.
    if (g_sceneManager != nullptr) {
        g_sceneManager->AttachCollider(this);
    }
}

void Collider::ClearHit()
{
    hit = false;
    hitInstance = nullptr;
    hitTriangle = nullptr;
    hitMaterial = nullptr;
    hitModel = nullptr;
}

bool Collider::CastXYZ(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const Vector3 p0{x0, y0, z0};
    const Vector3 p1{x1, y1, z1};
    return Cast(&p0, &p1);
}

bool Collider::CastInstance(InstanceClass* inst, const Vector3* p0, const Vector3* p1, double* bestDistance)
{
    ModelClass* model = inst->model;
    Vector3 q0 = *p0;
    Vector3 q1 = *p1;
    // The segment is moved rather than the triangles, since the records are stored in model space.
    q0.Transform(inst->inverseWorld);
    q1.Transform(inst->inverseWorld);
    bool found = false;
    for (GroupClass* g = FirstGroup(model); g != nullptr; g = NextGroup(g)) {
        // A group without records gives no hits.
        if (g->triangles == nullptr) {
            continue;
        }
        for (uint16_t k = 0; k < g->triangleCount; ++k) {
            const TriangleRecord& record = g->triangles[k];
            Vector3 q;
            if (!SegmentHitsTriangle(record.plane, &q, &q0, &q1)) {
                continue;
            }
            // With bestDistance null, each hit overwrites the last, so the last triangle found
            // wins. Otherwise a hit must be strictly nearer, so on a tie the first one found
            // stays.
            if (bestDistance != nullptr) {
                const double distance = q0.DistanceSquared(q);
                if (!(distance < *bestDistance)) {
                    continue;
                }
                *bestDistance = distance;
            }
            hit = true;
            hitLocalPoint = q;
            // The normal is the stored model-space face normal; it is not transformed.
            hitNormal.SetXYZ(record.plane[12], record.plane[13], record.plane[14]);
            hitPoint = q;
            hitPoint.Transform(inst->world);
            // Points into the group's record array, so it stays usable only while that group keeps
            // its records.
            hitTriangle = &record;
            hitMaterial = g->material;
            hitInstance = inst;
            hitModel = model;
            found = true;
        }
    }
    return found;
}

bool Collider::Cast(const Vector3* p0, const Vector3* p1)
{
    // Falls back to the global Scene Manager when the collider has no owner.
    SceneManager* scene = owner != nullptr ? owner : g_sceneManager;
    if (owner == nullptr && scene != nullptr) {
        scene->AttachCollider(this);
    }
    // Null end points give no hit; the hit instance is kept for the next cast.
    if (p0 == nullptr || p1 == nullptr) {
        hit = false;
        return false;
    }
    // The instance hit last, first: any hit on it will do.
    if (hit) {
        // Cleared before the retry, so a miss there leaves hit false for the full search.
        hit = false;
        // An ignored instance or one that lost its model is dropped, not retried.
        if (hitInstance == nullptr || hitInstance == ignoreInstance || hitInstance->model == nullptr) {
            hitInstance = nullptr;
        } else if (CastInstance(hitInstance, p0, p1, nullptr)) {
            return true;
        }
    }
    if (scene == nullptr) {
        return false;
    }
    // Only squared distances below kFarthestHit can be taken.
    double best = kFarthestHit;
    for (NodeClass* n = scene->FindChildByType(kTypeIdInstance); n != nullptr;
         n = scene->FindChildByType(kTypeIdInstance, n)) {
        InstanceClass* inst = static_cast<InstanceClass*>(n);
        // The full search skips the ignored instance, instances without a model and those whose
        // model is not collidable.
        if (inst == ignoreInstance || inst->model == nullptr || !inst->model->collidable) {
            continue;
        }
        CastInstance(inst, p0, p1, &best);
    }
    // True when any CastInstance call stored a hit.
    return hit;
}
