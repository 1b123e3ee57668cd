#pragma once
// AnimClass: a table of models, one per frame, played at a frame rate. AnimInstance plays an
// animation on one instance by giving it the model of the current frame.
#include <cstdint>

#include "foundation/node_class.h"

class InstanceClass;
class ModelClass;

class AnimClass : public NodeClass {
public:
    explicit AnimClass(int32_t count);
    ~AnimClass() override;

    void SetFrame(int32_t index, ModelClass* model);
    // The model of that name stored at index; the model found, or null.
    ModelClass* SetFrameByName(int32_t index, const char* name);
    void SetFrameRate(float framesPerSecond) { frameRate = framesPerSecond; }
    // Empties every entry that holds the model.
    void ForgetModel(const ModelClass* model);

    float frameRate;
    int32_t frameCount;  // 0 when the table could not be made
    ModelClass** frames;
};

class AnimInstance : public NodeClass {
public:
    explicit AnimInstance(AnimClass* anim);

    void SetAnimation(AnimClass* anim);
    void Play();
    void Rewind() { time = 0.0f; }
    void Pause() { paused = 1; }
    void Stop();
    void SetRate(float framesPerSecond) { rate = framesPerSecond; }
    void Update();

    InstanceClass* target;
    int32_t currentFrame;
    uint8_t playing;
    AnimClass* animation;
    uint8_t paused;
    float rate;
    float time;  // in frames
};
