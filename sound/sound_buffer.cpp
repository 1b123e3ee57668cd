/*
 * Wraps one DirectSound secondary buffer, and for 3D samples its 3D interface, as a child node of
 * a SoundSample. FillBuffer first tries to share a sibling buffer's audio through
 * DuplicateSoundBuffer and reads the sample's file only when that fails. Playback and 2D controls
 * act on the device buffer at once, while 3D settings are gathered in parameters3D and sent by
 * Update with the deferred flag, after which the manager commits them once for the frame. Update
 * also retries a lost buffer, starts a play that was asked for while the buffer was unusable, and
 * hands a finished duplicated 2D copy back to its sample to be killed.
 */
#include "sound/sound_buffer.h"

#include <cmath>
#include <cstring>

#include "foundation/vector3.h"
#include "sound/sound_manager.h"
#include "sound/sound_sample.h"

namespace {

// Uses the sample's parent when that parent is a SoundManager; otherwise it falls back to the
// global manager, which may be null.
SoundManager* ManagerOf(SoundSample* sample)
{
    if (sample != nullptr && sample->parent != nullptr && sample->parent->typeId == kTypeIdSoundManager) {
        return static_cast<SoundManager*>(sample->parent);
    }
    return g_soundManager;
}

}  // namespace

SoundBuffer::SoundBuffer()
    : dataSize(0), buffer(nullptr), buffer3D(nullptr), parameters3D{}, playPending(0), lost(0), temporary(0), dirty3D(0)
{
    typeId = kTypeIdSoundBuffer;
    // dwSize must be right before the struct goes to SetAllParameters; Update sets it again before
    // each send.
    parameters3D.dwSize = sizeof(DS3DBUFFER);
    NodeClass::Reset();
}

SoundBuffer::~SoundBuffer()
{
    ReleaseBuffers();
}

void SoundBuffer::ReleaseBuffers()
{
    // The 3D interface is released before the buffer it was obtained from.
    if (buffer3D != nullptr) {
        buffer3D->Release();
        buffer3D = nullptr;
    }
    if (buffer != nullptr) {
        // A lost buffer is not stopped, only released.
        if (lost == 0) {
            buffer->Stop();
        }
        buffer->Release();
        buffer = nullptr;
    }
    // The flags are cleared so that a reused node starts with no pending play, no duplicate mark
    // and no unsent 3D settings.
    playPending = 0;
    lost = 0;
    temporary = 0;
    dirty3D = 0;
}

void SoundBuffer::Shutdown()
{
    Reset();
}

void SoundBuffer::Reset()
{
    ReleaseBuffers();
    NodeClass::Reset();
}

SoundSample* SoundBuffer::Sample() const
{
    if (parent != nullptr && parent->typeId == kTypeIdSoundSample) {
        return static_cast<SoundSample*>(parent);
    }
    return nullptr;
}

bool SoundBuffer::FillBuffer(bool closeFile)
{
    SoundSample* sample = Sample();
    if (lost != 0 || buffer == nullptr || sample == nullptr) {
        return false;
    }
    SoundManager* manager = ManagerOf(sample);
    // A sibling that already holds data lets this copy share that memory instead of decoding the
    // file again.
    SoundBuffer* sibling = sample->FindOtherBuffer(this);
    if (sibling != nullptr && sibling->buffer != nullptr && manager != nullptr && manager->directSound != nullptr) {
        IDirectSoundBuffer* duplicate = nullptr;
        if (SUCCEEDED(manager->directSound->DuplicateSoundBuffer(sibling->buffer, &duplicate)) &&
            duplicate != nullptr) {
            // The buffer made for this copy is dropped in favour of the duplicate; temporary marks
            // the copy so that Update can kill it once it stops.
            buffer->Release();
            buffer = duplicate;
            temporary = 1;
            return true;
        }
        // No duplicate: this buffer keeps a copy of its own, filled from the file.
    }
    temporary = 0;
    return FillFromFile(closeFile);
}

bool SoundBuffer::FillFromFile(bool closeFile)
{
    SoundSample* sample = Sample();
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    // The whole dataSize is locked from offset 0; the second part is still silenced if the device
    // returns one.
    if (FAILED(buffer->Lock(0, dataSize, &part1, &bytes1, &part2, &bytes2, 0))) {
        return false;
    }
    if (!sample->OpenReader()) {
        buffer->Unlock(part1, bytes1, part2, bytes2);
        return false;
    }
    uint8_t* first = static_cast<uint8_t*>(part1);
    uint32_t got = sample->reader.Read(first, bytes1);
    const WAVEFORMATEX* format = sample->reader.Format();
    // 8-bit PCM is unsigned, so its silence is 0x80; wider samples are signed and silent at 0.
    const uint8_t silence = (format != nullptr && format->wBitsPerSample == 8) ? 0x80 : 0;
    // A short file leaves the rest silent: with bytes1 1000 and 600 bytes read, the last 400 bytes
    // are filled.
    if (got < bytes1) {
        std::memset(first + got, silence, bytes1 - got);
    }
    if (part2 != nullptr && bytes2 > 0) {
        std::memset(part2, silence, bytes2);
    }
    // With closeFile false the reader stays open after this fill.
    if (closeFile) {
        sample->reader.Close();
    }
    buffer->Unlock(part1, bytes1, part2, bytes2);
    return true;
}

bool SoundBuffer::Play(bool loop)
{
    if (lost != 0 || buffer == nullptr) {
        // The request is remembered; Update plays it once the buffer is no longer lost.
        playPending = 1;
        return false;
    }
    buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    return true;
}

bool SoundBuffer::Stop()
{
    if (lost != 0 || buffer == nullptr) {
        return false;
    }
    buffer->Stop();
    return true;
}

bool SoundBuffer::Rewind()
{
    if (lost != 0 || buffer == nullptr) {
        return false;
    }
    buffer->SetCurrentPosition(0);
    return true;
}

bool SoundBuffer::IsPlaying()
{
    if (lost != 0 || buffer == nullptr) {
        return false;
    }
    DWORD status = 0;
    return SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

bool SoundBuffer::SetVolume(float volume)
{
    if (lost != 0 || buffer == nullptr) {
        return false;
    }
    buffer->SetVolume(SoundVolumeToAttenuation(volume));
    return true;
}

bool SoundBuffer::SetFrequencyScale(float scale)
{
    if (lost != 0 || buffer == nullptr) {
        return false;
    }
    // The scale is clamped to 0.25..4 and applied to the manager's primary rate: scale 2 with rate
    // 22050 gives 44100 Hz; 10 gives 4 times the rate.
    const float clamped = scale < 0.25f ? 0.25f : (scale > 4.0f ? 4.0f : scale);
    SoundManager* manager = ManagerOf(Sample());
    const uint32_t rate = manager != nullptr ? manager->primaryRate : 0;
    buffer->SetFrequency(static_cast<DWORD>(clamped * static_cast<float>(rate)));
    return true;
}

bool SoundBuffer::SetPan(float pan)
{
    // Pan is refused on 3D buffers, whose position sets their direction.
    if (lost != 0 || buffer == nullptr || buffer3D != nullptr) {
        return false;
    }
    const float clamped = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    // -1..1 maps to -10000..10000: a pan of 0.5 gives 5000.
    buffer->SetPan(static_cast<LONG>(clamped * 10000.0f));
    return true;
}

bool SoundBuffer::SetPosition(float x, float y, float z)
{
    if (lost != 0 || buffer3D == nullptr) {
        return false;
    }
    // The 3D setters only store the value; Update sends it.
    parameters3D.vPosition = {x, y, z};
    dirty3D = 1;
    return true;
}

bool SoundBuffer::SetPositionV(const Vector3* position)
{
    return position != nullptr && SetPosition(position->x, position->y, position->z);
}

bool SoundBuffer::SetVelocity(float x, float y, float z)
{
    if (lost != 0 || buffer3D == nullptr) {
        return false;
    }
    parameters3D.vVelocity = {x, y, z};
    dirty3D = 1;
    return true;
}

bool SoundBuffer::SetVelocityV(const Vector3* velocity)
{
    return velocity != nullptr && SetVelocity(velocity->x, velocity->y, velocity->z);
}

bool SoundBuffer::SetMinDistance(float distance)
{
    if (lost != 0 || buffer3D == nullptr) {
        return false;
    }
    parameters3D.flMinDistance = distance;
    // The maximum is kept no smaller than the minimum: a minimum of 50 with a maximum of 10 raises
    // the maximum to 50.
    if (parameters3D.flMaxDistance < distance) {
        parameters3D.flMaxDistance = distance;
    }
    dirty3D = 1;
    return true;
}

bool SoundBuffer::SetMaxDistance(float distance)
{
    if (lost != 0 || buffer3D == nullptr) {
        return false;
    }
    parameters3D.flMaxDistance = distance;
    if (parameters3D.flMinDistance > distance) {
        parameters3D.flMinDistance = distance;
    }
    dirty3D = 1;
    return true;
}

bool SoundBuffer::RestoreBuffer()
{
    SoundSample* sample = Sample();
    if (sample == nullptr || sample->parent == nullptr || buffer == nullptr) {
        return false;
    }
    // A buffer not yet marked lost is checked here; it is marked lost only when its status says so
    // and a restore fails with DSERR_BUFFERLOST. Otherwise the call succeeds at once.
    if (lost == 0) {
        DWORD status = 0;
        if (SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST) != 0 &&
            buffer->Restore() == DSERR_BUFFERLOST) {
            lost = 1;
        }
        if (lost == 0) {
            return true;
        }
    }
    // A second restore; on failure the buffer stays lost and the next Update tries again.
    if (buffer->Restore() == DSERR_BUFFERLOST) {
        return false;
    }
    lost = 0;
    return true;
}

void SoundBuffer::Update(float frameTime, NodeClass* context)
{
    (void)frameTime;
    (void)context;
    if (buffer == nullptr) {
        return;
    }
    SoundSample* sample = Sample();
    bool stillLost = false;
    // A lost buffer gets one restore attempt per frame; while it stays lost no settings or plays
    // are sent.
    if (lost != 0) {
        RestoreBuffer();
        stillLost = lost != 0;
    }
    if (!stillLost) {
        if (dirty3D != 0 && buffer3D != nullptr) {
            parameters3D.dwSize = sizeof(DS3DBUFFER);
            // Deferred settings wait for the listener's commit; listenerCommit makes the manager's
            // Update commit every buffer's changes at once.
            buffer3D->SetAllParameters(&parameters3D, DS3D_DEFERRED);
            if (SoundManager* manager = ManagerOf(sample)) {
                manager->listenerCommit = 1;
            }
            dirty3D = 0;
        }
        if (playPending != 0) {
            // The pending play loops when the owning sample is set to loop.
            buffer->Play(0, 0, (sample != nullptr && sample->loop != 0) ? DSBPLAY_LOOPING : 0);
            playPending = 0;
        }
        if (IsPlaying()) {
            return;
        }
    }
    // Reached when the buffer is silent or still lost. Only a duplicated 2D copy is removed; Kill
    // is the last step, so no member is touched after it.
    if (temporary != 0 && buffer3D == nullptr && sample != nullptr) {
        sample->Kill(this);
    }
}
