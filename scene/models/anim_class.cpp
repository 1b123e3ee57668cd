/*
 * An AnimClass holds a fixed table of model pointers, one per frame, sized once when made, with a
 * frame rate of 30 by default. An AnimInstance plays it by adding frame time times rate to its
 * time, wrapping into the table, and putting the model of the frame reached on its target
 * instance. ForgetModel clears every entry naming a model, so playback skips that frame instead of
 * using it.
 */
#include "scene/models/anim_class.h"

#include <cmath>

#include "engine/game_engine.h"
#include "foundation/frame_clock.h"
#include "foundation/memory_hooks.h"
#include "scene/models/instance_class.h"
#include "scene/scene_manager.h"

AnimClass::AnimClass(int32_t count) : frameRate(30.0f), frameCount(0), frames(nullptr)
{
    typeId = kTypeIdAnim;
    if (count > 0) {
        frames = static_cast<ModelClass**>(
            MemAlloc(static_cast<uint32_t>(sizeof(ModelClass*)) * static_cast<uint32_t>(count), "Anim Frames",
                     kTrackLineBuffer));
        // A failed allocation leaves frameCount at 0, so SetFrame ignores every index and Update
        // returns early.
        frameCount = frames != nullptr ? count : 0;
    }
}

AnimClass::~AnimClass()
{
    MemFree(frames);
}

void AnimClass::SetFrame(int32_t index, ModelClass* model)
{
    // Null models and indices outside 0 to frameCount-1 are ignored, so a frame can only be
    // cleared through ForgetModel.
    if (model != nullptr && index >= 0 && index < frameCount) {
        frames[index] = model;
    }
}

ModelClass* AnimClass::SetFrameByName(int32_t index, const char* name)
{
    ModelClass* model = g_sceneManager != nullptr ? g_sceneManager->FindModel(name) : nullptr;
    SetFrame(index, model);
    return model;
}

void AnimClass::ForgetModel(const ModelClass* model)
{
    for (int32_t i = 0; i < frameCount; ++i) {
        if (frames[i] == model) {
            frames[i] = nullptr;
        }
    }
}

AnimInstance::AnimInstance(AnimClass* anim)
    : target(nullptr), currentFrame(0), playing(0), animation(anim), paused(0), rate(30.0f), time(0.0f)
{
    typeId = kTypeIdAnimInstance;
}

void AnimInstance::SetAnimation(AnimClass* anim)
{
    // Setting the same animation again keeps the time and rate.
    if (anim == animation) {
        return;
    }
    animation = anim;
    time = 0.0f;
    if (anim == nullptr) {
        if (target != nullptr) {
            target->SetModel(nullptr);
        }
        playing = 0;
    } else {
        // The rate is copied once; later changes to frameRate are not picked up.
        rate = anim->frameRate;
    }
}

void AnimInstance::Play()
{
    if (animation != nullptr) {
        playing = 1;
        paused = 0;
    }
}

void AnimInstance::Stop()
{
    playing = 0;
    if (target != nullptr) {
        target->SetModel(nullptr);
    }
}

void AnimInstance::Update()
{
    if (!playing || animation == nullptr) {
        return;
    }
    if (!paused) {
        const float frameTime = CurrentFrameTime();
        // Time counts in frames: a frame time of 0.1 at rate 30 adds 3.
        time += frameTime * rate;
    }
    const int32_t count = animation->frameCount;
    if (count <= 0) {
        return;
    }
    // Wrapped in one step, so no rate can keep the time outside the table or the loop going.
    if (!std::isfinite(time)) {
        time = 0.0f;
    }
    // With 10 frames, 23.5 wraps to 3.5, and -2.5 becomes 7.5 after adding 10.
    time = std::fmod(time, static_cast<float>(count));
    if (time < 0.0f) {
        time += static_cast<float>(count);
    }
    // Adding count to a tiny negative value can round up to count itself, which this puts back to
    // 0.
    if (!(time < static_cast<float>(count))) {
        time = 0.0f;
    }
    currentFrame = static_cast<int32_t>(time);
    if (currentFrame >= count) {
        currentFrame = count - 1;
    }
    ModelClass* model = animation->frames[currentFrame];
    // An empty frame leaves the target showing the model it had.
    if (target != nullptr && model != nullptr) {
        target->SetModel(model);
    }
}
