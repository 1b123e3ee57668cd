// The scene's models, instances, animations and colliders: their factories, counts, deletion
// and device objects, and their share of the frame.

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "foundation/memory_hooks.h"
#include "foundation/type_ids.h"
#include "scene/models/anim_class.h"
#include "scene/models/collider.h"
#include "scene/models/instance_class.h"
#include "scene/models/light_class.h"
#include "scene/models/model_class.h"
#include "scene/scene_manager.h"

namespace {

// Each step asks FindChildByType for the next match after the child just visited, so children are
// seen in the order that search yields them.
template <typename Visit>
void ForEachChild(const SceneManager* scene, TypeId type, Visit visit)
{
    for (NodeClass* n = scene->FindChildByType(type); n != nullptr; n = scene->FindChildByType(type, n)) {
        visit(n);
    }
}

}  // namespace

void SceneManager::DestroyAll()
{
    // Each kind is killed before the kinds it can point at: animation instances refer to
    // animations and instances, and instances refer to models.
    static const TypeId kKillOrder[] = {kTypeIdAnimInstance, kTypeIdAnim, kTypeIdInstance, kTypeIdModel};
    for (TypeId type : kKillOrder) {
        // The search restarts from the first child on every pass, so this loop ends only once Kill
        // leaves no child of this type for FindChildByType to find.
        while (NodeClass* child = FindChildByType(type)) {
            Kill(child);
        }
    }
    // The counters are set to zero here rather than lowered for each kill, since Kill itself does
    // not touch them.
    PurgeDead();
    modelCount = 0;
    instanceCount = 0;
    animCount = 0;
    animInstanceCount = 0;
}

void SceneManager::Reset()
{
    // The children are destroyed before the base list is reset.
    DestroyAll();
    NodeListClass::Reset();
}

ModelClass* SceneManager::NewModel()
{
    // On a failed allocation nothing is added or counted.
    ModelClass* model = NewTracked<ModelClass>("ModelClass");
    if (model == nullptr) {
        return nullptr;
    }
    model->SetName("Model");
    model->owner = this;
    AddChild(model);
    // modelCount counts only the models made through this method.
    ++modelCount;
    return model;
}

InstanceClass* SceneManager::NewInstance(ModelClass* model)
{
    InstanceClass* inst = NewTracked<InstanceClass>("InstanceClass", model);
    if (inst == nullptr) {
        return nullptr;
    }
    inst->SetName("Instance");
    inst->owner = this;
    AddChild(inst);
    ++instanceCount;
    return inst;
}

void SceneManager::DeleteInstance(InstanceClass* inst)
{
    // IsLiveChild turns a second delete, or a pointer that is not one of this manager's live
    // children, into a no-op, so instanceCount drops only once per instance.
    if (inst == nullptr || !IsLiveChild(inst)) {
        return;
    }
    Kill(inst);  // its OnKill lets the colliders and animations forget it
    --instanceCount;
}

AnimClass* SceneManager::NewAnim(int32_t frameCount)
{
    // Zero or negative frame counts give no animation at all.
    if (frameCount <= 0) {
        return nullptr;
    }
    AnimClass* anim = NewTracked<AnimClass>("AnimClass", frameCount);
    if (anim == nullptr) {
        return nullptr;
    }
    // An animation whose frameCount differs from the one asked for is deleted through the tracker
    // and is never added or counted.
    if (anim->frameCount != frameCount) {
        DeleteTrackedNode(anim);
        return nullptr;
    }
    AddChild(anim);
    ++animCount;
    return anim;
}

void SceneManager::DeleteAnim(AnimClass* anim)
{
    if (anim == nullptr || !IsLiveChild(anim)) {
        return;
    }
    // Nothing goes on playing an animation that is gone.
    ForEachChild(this, kTypeIdAnimInstance, [anim](NodeClass* n) {
        AnimInstance* ai = static_cast<AnimInstance*>(n);
        // Clearing playing as well keeps UpdateAnimations from calling Update on an instance whose
        // animation is now null.
        if (ai->animation == anim) {
            ai->animation = nullptr;
            ai->playing = 0;
        }
    });
    Kill(anim);
    --animCount;
}

AnimInstance* SceneManager::NewAnimInstance(AnimClass* anim)
{
    // Unlike models and instances, it is given no name and no owner here.
    AnimInstance* ai = NewTracked<AnimInstance>("AnimInstance", anim);
    if (ai == nullptr) {
        return nullptr;
    }
    AddChild(ai);
    ++animInstanceCount;
    return ai;
}

void SceneManager::DeleteAnimInstance(AnimInstance* ai)
{
    if (ai == nullptr || !IsLiveChild(ai)) {
        return;
    }
    // Deleting an animation instance also deletes the instance it drives; the pointer is cleared
    // afterwards.
    if (ai->target != nullptr) {
        DeleteInstance(ai->target);
        ai->target = nullptr;
    }
    Kill(ai);
    --animInstanceCount;
}

void SceneManager::ForgetModel(ModelClass* model)
{
    // currentModel is the model that model loading is working on.
    if (currentModel == model) {
        currentModel = nullptr;
    }
    ForEachChild(this, kTypeIdInstance, [model](NodeClass* n) {
        InstanceClass* inst = static_cast<InstanceClass*>(n);
        if (inst->model == model) {
            inst->SetModel(nullptr);
        }
    });
    ForEachChild(this, kTypeIdAnim, [model](NodeClass* n) { static_cast<AnimClass*>(n)->ForgetModel(model); });
    // Colliders are not children, so they are walked through their own list.
    for (Collider* c = colliderList; c != nullptr; c = c->nextCollider) {
        if (c->hitModel == model) {
            c->ClearHit();
        }
    }
}

void SceneManager::ForgetInstance(InstanceClass* inst)
{
    // Particles aimed at the instance lose their target with it.
    if (g_gameEngine != nullptr) {
        // The hook is skipped while there is no global engine.
        CallHook(g_managerHooks.instanceGone, *g_gameEngine, inst);
    }
    for (Collider* c = colliderList; c != nullptr; c = c->nextCollider) {
        if (c->hitInstance == inst) {
            c->ClearHit();
            // With detachMark set, the next SweepColliders detaches this collider unless it is
            // attached again before then.
            c->detachMark = true;
        }
        // A collider can match both fields, so both checks run.
        if (c->ignoreInstance == inst) {
            c->ignoreInstance = nullptr;
        }
    }
    ForEachChild(this, kTypeIdAnimInstance, [inst](NodeClass* n) {
        AnimInstance* ai = static_cast<AnimInstance*>(n);
        if (ai->target == inst) {
            ai->target = nullptr;
        }
    });
}

void SceneManager::AttachCollider(Collider* c)
{
    if (c == nullptr) {
        return;
    }
    if (c->owner != this) {
        if (c->owner != nullptr) {
            c->owner->DetachCollider(c);
        }
        c->prevCollider = nullptr;
        c->nextCollider = colliderList;
        if (colliderList != nullptr) {
            colliderList->prevCollider = c;
        }
        colliderList = c;
        c->owner = this;
        // Only a collider newly linked here has its hit cleared; attaching again keeps it.
        c->ClearHit();
    }
    c->detachMark = false;
    // attachCount counts every attach call since the last sweep, repeats included.
    ++attachCount;
}

void SceneManager::DetachCollider(Collider* c)
{
    // A collider on another manager's list, or on none, is left as it is.
    if (c == nullptr || c->owner != this) {
        return;
    }
    if (c->prevCollider != nullptr) {
        c->prevCollider->nextCollider = c->nextCollider;
    } else {
        colliderList = c->nextCollider;
    }
    if (c->nextCollider != nullptr) {
        c->nextCollider->prevCollider = c->prevCollider;
    }
    c->nextCollider = nullptr;
    c->prevCollider = nullptr;
    c->owner = nullptr;
    c->ClearHit();
}

// Works as mark and sweep: after a sweep every collider has its mark set, AttachCollider clears
// it, and the next sweep detaches whatever still has it. Example: collider A attaches between two
// sweeps and B does not; the second sweep keeps A and detaches B.
void SceneManager::SweepColliders()
{
    attachCount = 0;
    Collider* c = colliderList;
    while (c != nullptr) {
        // The next link is read first because DetachCollider clears c->nextCollider.
        Collider* next = c->nextCollider;
        if (c->detachMark) {
            DetachCollider(c);
        }
        // Every collider leaves the sweep marked, one just detached included.
        c->detachMark = true;
        c = next;
    }
}

void SceneManager::ReleaseModelDeviceObjects()
{
    ForEachChild(this, kTypeIdModel, [](NodeClass* n) { static_cast<ModelClass*>(n)->ReleaseDeviceObjects(); });
}

void SceneManager::RestoreModelDeviceObjects()
{
    ForEachChild(this, kTypeIdModel, [](NodeClass* n) { static_cast<ModelClass*>(n)->CreateDeviceObjects(); });
}

void SceneManager::UpdateAnimations()
{
    ForEachChild(this, kTypeIdAnimInstance, [](NodeClass* n) {
        AnimInstance* ai = static_cast<AnimInstance*>(n);
        // Instances whose playing is zero, such as those DeleteAnim stopped, are skipped.
        if (ai->playing) {
            ai->Update();
        }
    });
}

void SceneManager::SetInstanceLights()
{
    IDirect3DDevice8* device = EngineDevice();
    ForEachChild(this, kTypeIdInstance, [this, device](NodeClass* n) {
        const InstanceClass* inst = static_cast<InstanceClass*>(n);
        const ModelClass* model = inst->model;
        if (model == nullptr || model->lights == nullptr) {
            return;
        }
        // Each enabled light is moved from model space by the instance's world matrix and given
        // the next free device slot; lightIndex keeps rising across instances until Frame sets it
        // back to 0.
        for (uint16_t i = 0; i < model->lightArrayCount; ++i) {
            LightClass* light = model->lights[i];
            if (light == nullptr || !light->enabled) {
                continue;
            }
            Vector3 at = light->position;
            at.Transform(inst->world);
            // The position is written into the light even when no device slot is left, so
            // instances of one model overwrite the same LightClass.
            light->light.Position = {at.x, at.y, at.z};
            // Example: with MaxLights at 8 and lightIndex already 8, further lights get their
            // position but no slot.
            if (device != nullptr && lightIndex < MaxLights()) {
                device->SetLight(lightIndex, &light->light);
                device->LightEnable(lightIndex, TRUE);
                ++lightIndex;
            }
        }
    });
}

int32_t SceneManager::RenderInstances()
{
    for (NodeClass* n = FindChildByType(kTypeIdInstance); n != nullptr; n = FindChildByType(kTypeIdInstance, n)) {
        const int32_t result = static_cast<InstanceClass*>(n)->Render(false);
        // The first negative result stops the loop, so later instances are not drawn this frame.
        if (result < 0) {
            return result;
        }
    }
    return 0;
}
