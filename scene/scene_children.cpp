// The scene's models, instances and animations: their factories, counts, deletion and device
// objects, and their share of the frame. The child classes live in the model library; until
// a program links it, the factories make nothing and the frame has no instance to draw.
#include "foundation/type_ids.h"
#include "scene/scene_manager.h"

void SceneManager::DestroyAll()
{
    static const TypeId kKillOrder[] = {kTypeIdAnimInstance, kTypeIdAnim, kTypeIdInstance, kTypeIdModel};
    for (TypeId type : kKillOrder) {
        while (NodeClass* child = FindChildByType(type)) {
            Kill(child);
        }
    }
    PurgeDead();
    modelCount = 0;
    instanceCount = 0;
    animCount = 0;
    animInstanceCount = 0;
}

ModelClass* SceneManager::NewModel()
{
    return nullptr;
}

InstanceClass* SceneManager::NewInstance(ModelClass*)
{
    return nullptr;
}

void SceneManager::DeleteInstance(InstanceClass*) {}

AnimClass* SceneManager::NewAnim(int32_t)
{
    return nullptr;
}

void SceneManager::DeleteAnim(AnimClass*) {}

AnimInstance* SceneManager::NewAnimInstance(AnimClass*)
{
    return nullptr;
}

void SceneManager::DeleteAnimInstance(AnimInstance*) {}

void SceneManager::ReleaseModelDeviceObjects() {}

void SceneManager::RestoreModelDeviceObjects() {}

void SceneManager::UpdateAnimations() {}

void SceneManager::SetInstanceLights() {}

int32_t SceneManager::RenderInstances()
{
    return 0;
}
