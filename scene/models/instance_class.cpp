/*
 * Places a model in the world. Every transform edits world or position and then calls Finish,
 * which writes position into the translation, sets changed and rebuilds inverseWorld, the matrix
 * Collider uses to move segments into model space. Render sets the world transform, queues a glow
 * billboard at each light's world position, then draws each group vertex buffer of the model as a
 * triangle list with its material. Column rotations use the instance's own axes; camera rotations
 * use the columns of the current camera's viewRotation.
 */
#include "scene/models/instance_class.h"

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/material_access.h"
#include "scene/models/light_class.h"
#include "scene/models/model_class.h"
#include "scene/scene_manager.h"

namespace {

// Takes element index of each of the first three rows, that is column index of the upper 3x3:
// index 0 gives m[0], m[4], m[8].
Vector3 ColumnOf(const Matrix4& m, int32_t index)
{
    return Vector3{m.m[index], m.m[4 + index], m.m[8 + index]};
}

}  // namespace

InstanceClass::InstanceClass(ModelClass* m)
    : model(m), owner(nullptr), position{0.0f, 0.0f, 0.0f}, world(Matrix4::kIdentity), inverseWorld(Matrix4::kIdentity),
      changed(1), visible(1)
{
    typeId = kTypeIdInstance;
}

void InstanceClass::OnKill()
{
    if (owner != nullptr) {
        owner->ForgetInstance(this);
    }
}

int32_t InstanceClass::Render(bool force)
{
    IDirect3DDevice8* device = EngineDevice();
    // An invisible instance is drawn only when force is set.
    if (model == nullptr || device == nullptr || (!visible && !force)) {
        return 0;
    }
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&world));
    SceneManager* scene = owner != nullptr ? owner : g_sceneManager;
    if (model->lights != nullptr && scene != nullptr) {
        // Empty light slots are skipped.
        for (uint16_t i = 0; i < model->lightArrayCount; ++i) {
            const LightClass* light = model->lights[i];
            if (light == nullptr) {
                continue;
            }
            Vector3 at = light->position;
            // Light positions are in model space, so the world matrix carries them to the
            // billboard's place.
            at.Transform(world);
            // The glow is tinted white at full alpha.
            scene->AddBillboard(&at, light->glowSize, light->glowMaterial, 255, 255, 255, 255);
        }
    }
    if (model->groupBuffers != nullptr) {
        for (uint16_t i = 0; i < model->groupBufferCount; ++i) {
            const InstanceGroup& record = model->groupBuffers[i];
            // Records whose vertex buffer could not be made are skipped.
            if (record.vertexBuffer == nullptr) {
                continue;
            }
            if (record.material != nullptr) {
                ApplySceneMaterial(record.material);
            }
            device->SetStreamSource(0, record.vertexBuffer, sizeof(WorldVertex));
            device->SetVertexShader(kWorldVertexFormat);
            // Triangle count is vertexCount / 3: 36 vertices draw 12 triangles.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, record.vertexCount / 3u);
        }
    }
    return 0;
}

void InstanceClass::Finish()
{
    // The translation always comes from position, so the translation of a matrix given to SetWorld
    // is replaced by x, y, z.
    world.m[12] = position.x;
    world.m[13] = position.y;
    world.m[14] = position.z;
    changed = 1;
    // Rebuilt after every change so inverseWorld always matches world.
    inverseWorld = world;
    inverseWorld.Invert();
}

Vector3 InstanceClass::Column(int32_t index) const
{
    return ColumnOf(world, index);
}

void InstanceClass::SetPosition(float x, float y, float z)
{
    position.SetXYZ(x, y, z);
    Finish();
}

void InstanceClass::SetWorld(float x, float y, float z, Matrix4 m)
{
    world = m;
    position.SetXYZ(x, y, z);
    Finish();
}

void InstanceClass::Rotate(float ax, float ay, float az, float degrees)
{
    // Finish then overwrites the translation, so the instance turns in place at position.
    world.RotateAboutAxis(Vector3{ax, ay, az}, degrees);
    Finish();
}

void InstanceClass::Rotate(const Vector3* axis, float degrees)
{
    // With a null axis nothing turns, but Finish still runs and sets changed.
    if (axis != nullptr) {
        world.RotateAboutAxis(*axis, degrees);
    }
    Finish();
}

void InstanceClass::RotateAboutColumnX(float degrees)
{
    const Vector3 axis = Column(0);
    Rotate(&axis, degrees);
}

void InstanceClass::RotateAboutColumnY(float degrees)
{
    const Vector3 axis = Column(1);
    Rotate(&axis, degrees);
}

void InstanceClass::RotateAboutColumnZ(float degrees)
{
    const Vector3 axis = Column(2);
    Rotate(&axis, degrees);
}

void InstanceClass::Orbit(int32_t column, float degrees)
{
    // The axis is read before world is rotated, so it is the column as it was.
    const Vector3 axis = Column(column);
    world.RotateAboutAxis(axis, degrees);
    Matrix4 rotation;
    rotation.FromAxisAngle(axis, degrees);
    // Position is rotated about the same axis through the origin, so the instance circles the
    // origin while it turns.
    position.Transform(rotation);
    Finish();
}

void InstanceClass::OrbitAboutColumnX(float degrees, float, float, float)
{
    Orbit(0, degrees);
}

void InstanceClass::OrbitAboutColumnY(float degrees, float, float, float)
{
    Orbit(1, degrees);
}

void InstanceClass::OrbitAboutColumnZ(float degrees, float, float, float)
{
    Orbit(2, degrees);
}

void InstanceClass::RotateAboutCamera(int32_t column, float degrees)
{
    const Camera* camera = CurrentCamera();
    if (camera == nullptr) {
        return;
    }
    // Uses the camera's viewRotation column instead of the instance's own.
    const Vector3 axis = ColumnOf(camera->viewRotation, column);
    Rotate(&axis, degrees);
}

void InstanceClass::RotateAboutCameraX(float degrees)
{
    RotateAboutCamera(0, degrees);
}

void InstanceClass::RotateAboutCameraY(float degrees)
{
    RotateAboutCamera(1, degrees);
}

void InstanceClass::RotateAboutCameraZ(float degrees)
{
    RotateAboutCamera(2, degrees);
}
