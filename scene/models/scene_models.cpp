// The Scene Manager's model operations: loading a model once per file name, finding it by
// that name, the load offset of the models to come, and where a world position shows on the
// 800 x 600 screen.
#include "engine/game_engine.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "foundation/type_ids.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/models/model_class.h"
#include "scene/models/model_loader.h"
#include "scene/scene_manager.h"

namespace {

// A model's name: the full file name it was loaded from (its node name), so names longer
// than the name field still match whole.
const char* ModelName(const ModelClass* m)
{
    const char* full = m->GetName();
    return full != nullptr ? full : m->name;
}

}  // namespace

ModelClass* SceneManager::FindModel(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (NodeClass* n = FindChildByType(kTypeIdModel); n != nullptr; n = FindChildByType(kTypeIdModel, n)) {
        ModelClass* m = static_cast<ModelClass*>(n);
        if (NameEqualNoCase(ModelName(m), name)) {
            return m;
        }
    }
    return nullptr;
}

ModelClass* SceneManager::LoadModel(const char* fileName, float scale, bool collidable, float smoothAngleDeg)
{
    if (fileName == nullptr) {
        fileName = "";  // the reader's warning names what could not be opened
    }
    NodeClass* newest = FindChildByType(kTypeIdModel);
    if (ModelClass* loaded = FindModel(fileName)) {
        return loaded;
    }
    if (g_gameEngine != nullptr) {
        g_gameEngine->ChangeDirById(kPathModels);
    }
    if (g_messageManager != nullptr) {
        g_messageManager->BeginSection("3ds Loader");
    }
    Load3DSModel(*this, fileName, scale, smoothAngleDeg);
    if (g_messageManager != nullptr) {
        g_messageManager->EndSection();
    }
    if (g_gameEngine != nullptr) {
        g_gameEngine->ChangeDirById(kPathWorking);
    }
    NodeClass* built = FindChildByType(kTypeIdModel);
    if (built == newest || built == nullptr) {
        return nullptr;
    }
    ModelClass* model = static_cast<ModelClass*>(built);
    StrCopyN(model->name, fileName, kModelNameSize);
    model->SetName(fileName);
    model->collidable = collidable ? 1 : 0;
    return model;
}

bool SceneManager::WorldToScreen(const Vector3* position, float* outX, float* outY) const
{
    const Camera* camera = CurrentCamera();
    if (camera == nullptr || position == nullptr) {
        return false;
    }
    Vector3 p = *position;
    p.Transform(camera->view);
    p.Transform(camera->projection);
    if (!(p.z > 0.0f)) {
        return false;
    }
    const float x = p.x * 30.0f + 400.0f;
    const float y = 300.0f - p.y * 30.0f;
    if (!(x >= 0.0f && x <= 800.0f && y >= 0.0f && y <= 600.0f)) {
        return false;
    }
    if (outX != nullptr) {
        *outX = x;
    }
    if (outY != nullptr) {
        *outY = y;
    }
    return true;
}

void SceneManager::SetLoadOffset(float x, float y, float z)
{
    loadOffset.SetXYZ(x, y, z);
}
