/*
 * Forwards input sound calls to g_soundManager. Play, Stop and SetVolume act only when the sample
 * is still one of the manager's children, found by a linear search, and otherwise do nothing.
 */
#include "input/hooks/sound_input_sounds.h"

#include "foundation/type_ids.h"
#include "sound/sound_manager.h"
#include "sound/sound_sample.h"

namespace {

bool IsLiveSample(const SoundSample* sample)
{
    SoundManager* manager = g_soundManager;
    if (manager == nullptr || sample == nullptr) {
        return false;
    }
    for (NodeClass* node = manager->FindChildByType(kTypeIdSoundSample); node != nullptr;
         node = manager->FindChildByType(kTypeIdSoundSample, node)) {
        if (node == sample) {
            return true;
        }
    }
    return false;
}

}  // namespace

SoundSample* SoundManagerInputSounds::GetSample(const char* name, uint32_t playType, bool loop)
{
    // playType is cast to PlayType without a range check.
    return g_soundManager != nullptr ? g_soundManager->GetSample(name, static_cast<PlayType>(playType), loop) : nullptr;
}

int32_t SoundManagerInputSounds::Play(SoundSample* sample, int32_t handle)
{
    // A sample that is not live gives -1, the same value HotSpot stores for having no handle.
    return IsLiveSample(sample) ? sample->Play(handle) : -1;
}

void SoundManagerInputSounds::Stop(SoundSample* sample, int32_t handle)
{
    if (IsLiveSample(sample)) {
        sample->Stop(handle);
    }
}

void SoundManagerInputSounds::SetVolume(SoundSample* sample, int32_t handle, float volume)
{
    if (IsLiveSample(sample)) {
        sample->SetVolume(handle, volume);
    }
}
