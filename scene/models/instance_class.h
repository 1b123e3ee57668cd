#pragma once
// InstanceClass: places a model in the world with a world matrix and its inverse, draws the
// model's vertex buffers with it and puts a glow billboard on each of the model's lights.
// Every transform operation ends with the translation set to the position, the changed flag
// set and the inverse rebuilt.
#include <cstdint>

#include "foundation/matrix4.h"
#include "foundation/node_class.h"
#include "foundation/vector3.h"

class ModelClass;
class SceneManager;

class InstanceClass : public NodeClass {
public:
    explicit InstanceClass(ModelClass* model);
    // A dying instance is forgotten by the scene's colliders and animations.
    void OnKill() override;

    using NodeClass::Render;
    // Draws the instance with the device itself; always 0.
    int32_t Render(bool force);
    void SetModel(ModelClass* m) { model = m; }

    void SetPosition(float x, float y, float z);
    void SetWorld(float x, float y, float z, Matrix4 m);
    void Rotate(float ax, float ay, float az, float degrees);
    void Rotate(const Vector3* axis, float degrees);
    void RotateAboutColumnX(float degrees);
    void RotateAboutColumnY(float degrees);
    void RotateAboutColumnZ(float degrees);
    // The trailing values are not read.
    void OrbitAboutColumnX(float degrees, float, float, float);
    void OrbitAboutColumnY(float degrees, float, float, float);
    void OrbitAboutColumnZ(float degrees, float, float, float);
    // Without a current camera these do nothing.
    void RotateAboutCameraX(float degrees);
    void RotateAboutCameraY(float degrees);
    void RotateAboutCameraZ(float degrees);

    ModelClass* model;
    SceneManager* owner;
    Vector3 position;
    Matrix4 world;
    Matrix4 inverseWorld;
    uint8_t changed;
    uint8_t visible;

private:
    void Finish();
    Vector3 Column(int32_t index) const;
    void Orbit(int32_t column, float degrees);
    void RotateAboutCamera(int32_t column, float degrees);
};
