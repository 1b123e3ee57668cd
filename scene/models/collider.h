#pragma once
// Collider: casts a line segment against the triangles of the scene's instances and keeps
// what it hit. The instance hit last is tried first on the next cast, so a probe that follows
// a moving point usually stays on the same object cheaply. Colliders attach themselves to
// the Scene Manager, which keeps them in a list so that a deleted instance can be forgotten.
#include "foundation/node_class.h"
#include "foundation/vector3.h"

class InstanceClass;
class MaterialClass;
class ModelClass;
class SceneManager;
struct TriangleRecord;

class Collider : public NodeClass {
public:
    Collider();
    ~Collider() override;

    void Attach();
    bool Cast(const Vector3* p0, const Vector3* p1);
    bool CastXYZ(float x0, float y0, float z0, float x1, float y1, float z1);
    // Forgets the last hit (hit instance none, no hit).
    void ClearHit();

    Collider* nextCollider;
    Collider* prevCollider;
    SceneManager* owner;
    bool hit;
    Vector3 hitPoint;       // world space
    Vector3 hitLocalPoint;  // the hit instance's model space
    Vector3 hitNormal;      // model space
    InstanceClass* hitInstance;
    InstanceClass* ignoreInstance;
    const TriangleRecord* hitTriangle;
    MaterialClass* hitMaterial;
    bool detachMark;
    // The model that holds hitTriangle, so that its unloading can clear the hit.
    const ModelClass* hitModel;

private:
    // Tests the segment against every triangle of the instance's model; bestDistance null
    // takes every hit, otherwise only hits nearer than *bestDistance (squared, model space).
    bool CastInstance(InstanceClass* inst, const Vector3* p0, const Vector3* p1, double* bestDistance);
};

// The segment p0-p1 against one triangle record; out receives the point on the face plane
// whenever the segment meets the plane.
bool SegmentHitsTriangle(const float record[16], Vector3* out, const Vector3* p0, const Vector3* p1);
