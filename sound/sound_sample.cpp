/*
 * Loads one WAV file from the sound directory into a WaveFile reader and turns it into DirectSound
 * buffers, each kept as a SoundBuffer child whose id is the handle callers use. A load must
 * succeed first: it records the file's size, caps, loop and play type, and makes the first buffer
 * at once. Play then reuses, rewinds or adds buffers according to the play type, while the setters
 * reach either one handle or every buffer. Handles come from a per-sample counter that wraps, and
 * 3D calls act only on buffers that obtained a 3D interface.
 */
#include "sound/sound_sample.h"

#include <cstdio>
#include <cstring>

#include "engine/game_engine.h"
#include "foundation/memory_hooks.h"
#include "foundation/strings.h"
#include "sound/sound_buffer.h"
#include "sound/sound_manager.h"

namespace {

// The parent is used when its type id marks it as a SoundManager; any other parent, or none, falls
// back to the global manager.
SoundManager* ManagerOf(const SoundSample* sample)
{
    if (sample->parent != nullptr && sample->parent->typeId == kTypeIdSoundManager) {
        return static_cast<SoundManager*>(sample->parent);
    }
    return g_soundManager;
}

// Switches the engine's directory by id; without an engine this does nothing, so a load then uses
// whatever directory is current.
void ChangeDir(uint32_t id)
{
    if (g_gameEngine != nullptr) {
        g_gameEngine->ChangeDirById(id);
    }
}

}  // namespace

PlayType ParsePlayType(const char* word)
{
    if (StrEqual(word, "Multi")) {
        return kPlayMulti;
    }
    if (StrEqual(word, "Restart")) {
        return kPlayRestart;
    }
    return kPlayNonInterrupt;
}

// Reset repeats these initialisers and also resets the NodeListClass part.
SoundSample::SoundSample()
    : fileName{}, loop(0), playType(kPlayNonInterrupt), notLoaded(1), handleCounter(0), bufferCaps(0), dataSize(0)
{
    typeId = kTypeIdSoundSample;
    Reset();
}

SoundSample::~SoundSample()
{
    reader.Close();
}

// bufferCaps and the reader are not touched here; LoadAs closes the reader itself and sets the
// caps after a successful open.
void SoundSample::Reset()
{
    NodeListClass::Reset();
    fileName[0] = '\0';
    handleCounter = 0;
    dataSize = 0;
    playType = kPlayNonInterrupt;
    loop = 0;
    notLoaded = 1;
}

NodeClass* SoundSample::NewChild()
{
    return NewTracked<SoundBuffer>("SoundBuffer");
}

bool SoundSample::Load(const char* file, PlayType type, bool loopFlag)
{
    return LoadAs(file, type, loopFlag, kSampleCaps2D, false, false);
}

bool SoundSample::Load3D(const char* file, PlayType type, bool loopFlag, bool highAccuracy)
{
    return LoadAs(file, type, loopFlag, kSampleCaps3D, true, highAccuracy);
}

// Common path of Load and Load3D. The directory is switched to the sound path only for the open
// and restored on both outcomes. The name is stored cut to 31 characters plus terminator. The load
// reports success only if the first buffer can be made, so a sample that loads also has one buffer
// child.
bool SoundSample::LoadAs(const char* file, PlayType type, bool loopFlag, uint32_t caps, bool is3D, bool highAccuracy)
{
    Reset();
    // A reader left open by an earlier load would otherwise be taken for this file.
    reader.Close();
    if (file == nullptr || parent == nullptr) {
        return false;
    }
    // Cleared before the open because CreateBuffer refuses to run while notLoaded is set.
    notLoaded = 0;
    ChangeDir(kPathSound);
    if (!reader.Open(file)) {
        ChangeDir(kPathWorking);
        return false;
    }
    ChangeDir(kPathWorking);
    dataSize = reader.GetSize();
    bufferCaps = caps;
    loop = loopFlag ? 1 : 0;
    playType = type;
    StrCopyN(fileName, file, kFileNameSize);
    return CreateBuffer(is3D, highAccuracy) != nullptr;
}

// Returns at once if the reader is still open. With no engine or an empty sound directory the bare
// name is opened against the current directory; otherwise "directory\name" is built.
bool SoundSample::OpenReader()
{
    if (reader.IsOpen()) {
        return true;
    }
    if (fileName[0] == '\0') {
        return false;
    }
    const char* directory = g_gameEngine != nullptr ? g_gameEngine->GetPathById(kPathSound) : nullptr;
    if (directory == nullptr || directory[0] == '\0') {
        return reader.Open(fileName);
    }
    char path[MAX_PATH * 2];
    const int written = std::snprintf(path, sizeof path, "%s\\%s", directory, fileName);
    // snprintf returns the length it wanted, so a value at or above the buffer size means the path
    // was cut, and it is not opened.
    if (written < 0 || written >= static_cast<int>(sizeof path)) {
        return false;
    }
    return reader.Open(path);
}

// Handles run 1, 2 and on up to kHandleWrap; the next call takes the counter to kHandleWrap + 1,
// which is over the limit, so it returns 0 and counting restarts from there.
int32_t SoundSample::NextHandle()
{
    handleCounter = handleCounter + 1;
    if (handleCounter > kHandleWrap) {
        handleCounter = 0;
    }
    return handleCounter;
}

// Makes a DirectSound buffer sized to the whole data chunk with the sample's caps and the reader's
// format, wraps it in a new SoundBuffer child whose id is the next handle, and fills it. For 3D
// the HRTF algorithm is full or light by highAccuracy. Returns null when the sample is not loaded,
// there is no manager or device, or any step fails.
SoundBuffer* SoundSample::CreateBuffer(bool is3D, bool highAccuracy)
{
    if (notLoaded != 0) {
        return nullptr;
    }
    SoundManager* manager = ManagerOf(this);
    if (manager == nullptr || manager->directSound == nullptr) {
        return nullptr;
    }
    DSBUFFERDESC desc{};
    desc.dwSize = kDsBufferDescSize32;
    desc.dwFlags = bufferCaps;
    desc.dwBufferBytes = dataSize;
    desc.lpwfxFormat = reader.Format();
    if (is3D) {
        desc.guid3DAlgorithm = highAccuracy ? DS3DALG_HRTF_FULL : DS3DALG_HRTF_LIGHT;
    }
    IDirectSoundBuffer* made = nullptr;
    if (FAILED(manager->directSound->CreateSoundBuffer(&desc, &made, nullptr)) || made == nullptr) {
        return nullptr;
    }
    // The handle is taken only once the device buffer exists; if the child cannot be made, the
    // device buffer is released so nothing keeps it.
    SoundBuffer* child = static_cast<SoundBuffer*>(CreateChildWithId(NextHandle()));
    if (child == nullptr) {
        made->Release();
        return nullptr;
    }
    child->buffer = made;
    child->dataSize = dataSize;
    if (!child->FillBuffer(true)) {
        // An unfilled buffer would play whatever its memory holds: it is dropped.
        Kill(child);
        PurgeDead();
        return nullptr;
    }
    // A 3D interface is attached only when the query succeeds; its current parameters are read
    // into parameters3D, with dwSize set first as DirectSound requires.
    if (is3D) {
        void* object = nullptr;
        if (SUCCEEDED(child->buffer->QueryInterface(IID_IDirectSound3DBuffer, &object)) && object != nullptr) {
            child->buffer3D = static_cast<IDirectSound3DBuffer*>(object);
            child->parameters3D.dwSize = sizeof(DS3DBUFFER);
            child->buffer3D->GetAllParameters(&child->parameters3D);
        }
    }
    return child;
}

// Walks the buffer children in order and returns the first that is not except; null when except is
// the only one or there are none.
SoundBuffer* SoundSample::FindOtherBuffer(SoundBuffer* except) const
{
    for (NodeClass* node = FindChildByType(kTypeIdSoundBuffer); node != nullptr;
         node = FindChildByType(kTypeIdSoundBuffer, node)) {
        if (node != except) {
            return static_cast<SoundBuffer*>(node);
        }
    }
    return nullptr;
}

// Children with the same id but another type are skipped, so only a SoundBuffer is returned.
SoundBuffer* SoundSample::FindBuffer(int32_t handle) const
{
    for (NodeClass* node = FindChildById(handle); node != nullptr; node = FindChildById(handle, node)) {
        if (node->typeId == kTypeIdSoundBuffer) {
            return static_cast<SoundBuffer*>(node);
        }
    }
    return nullptr;
}

// A negative handle, or one with no buffer, falls back to the first buffer child, which is null
// when none exists yet.
SoundBuffer* SoundSample::ChosenBuffer(int32_t handle) const
{
    if (handle >= 0) {
        if (SoundBuffer* buffer = FindBuffer(handle)) {
            return buffer;
        }
    }
    return static_cast<SoundBuffer*>(FindChildByType(kTypeIdSoundBuffer));
}

// A lost buffer, or one without a device buffer, is not played; playPending is set on it instead.
// Otherwise it plays from its current position, looping or once.
void SoundSample::StartBuffer(SoundBuffer* buffer, bool looping)
{
    if (buffer->lost != 0 || buffer->buffer == nullptr) {
        buffer->playPending = 1;
        return;
    }
    buffer->buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
}

// Example with handle -1 and one buffer already playing: NonInterrupt leaves it alone and returns
// its handle, Multi makes a second buffer and returns that handle, and Restart rewinds the first
// and starts it again. A play type outside the three starts nothing and returns the chosen
// buffer's handle, or -1.
int32_t SoundSample::Play(int32_t handle)
{
    if (notLoaded != 0) {
        return -1;
    }
    SoundBuffer* chosen = ChosenBuffer(handle);
    const bool looping = loop != 0;
    switch (playType) {
    case kPlayNonInterrupt:
        if (chosen == nullptr) {
            chosen = CreateBuffer(false, false);
            if (chosen == nullptr) {
                return -1;
            }
            StartBuffer(chosen, looping);
        } else if (!chosen->IsPlaying()) {
            chosen->Rewind();
            StartBuffer(chosen, looping);
        }
        break;
    case kPlayMulti:
        if (chosen == nullptr || chosen->IsPlaying()) {
            chosen = CreateBuffer(false, false);
            if (chosen == nullptr) {
                return -1;
            }
        }
        // Multi copies always play once, whatever the sample's loop flag.
        StartBuffer(chosen, false);
        break;
    case kPlayRestart:
        if (chosen == nullptr) {
            chosen = CreateBuffer(false, false);
            if (chosen == nullptr) {
                return -1;
            }
        } else {
            chosen->Rewind();
        }
        StartBuffer(chosen, looping);
        break;
    default:
        break;
    }
    // nameId is the id the buffer was created with, that is, its handle.
    return chosen != nullptr ? chosen->nameId : -1;
}

// A handle of 0 or more reaches that buffer only and fails if it is unknown; a negative handle
// applies the operation to every buffer child and reports true even when there are none.
template <typename Operation>
static bool ForHandle(const SoundSample* sample, int32_t handle, Operation operation)
{
    if (handle >= 0) {
        SoundBuffer* buffer = sample->FindBuffer(handle);
        if (buffer == nullptr) {
            return false;
        }
        operation(buffer);
        return true;
    }
    for (NodeClass* node = sample->FindChildByType(kTypeIdSoundBuffer); node != nullptr;
         node = sample->FindChildByType(kTypeIdSoundBuffer, node)) {
        operation(static_cast<SoundBuffer*>(node));
    }
    return true;
}

bool SoundSample::Stop(int32_t handle)
{
    return ForHandle(this, handle, [](SoundBuffer* buffer) { buffer->Stop(); });
}

bool SoundSample::SetVolume(int32_t handle, float volume)
{
    return ForHandle(this, handle, [volume](SoundBuffer* buffer) { buffer->SetVolume(volume); });
}

bool SoundSample::SetFrequencyScale(int32_t handle, float scale)
{
    return ForHandle(this, handle, [scale](SoundBuffer* buffer) { buffer->SetFrequencyScale(scale); });
}

bool SoundSample::SetPan(int32_t handle, float pan)
{
    return ForHandle(this, handle, [pan](SoundBuffer* buffer) { buffer->SetPan(pan); });
}

// Makes a buffer without playing it; returns its handle, or -1 when no buffer could be made.
int32_t SoundSample::NewHandle()
{
    SoundBuffer* buffer = CreateBuffer(false, false);
    if (buffer == nullptr) {
        return -1;
    }
    // A handle asked for is the caller's until it kills it, playing or not.
    buffer->temporary = 0;
    return buffer->nameId;
}

// Negative or unknown handles give false; a found buffer is handed to Kill.
bool SoundSample::KillHandle(int32_t handle)
{
    if (handle < 0) {
        return false;
    }
    SoundBuffer* buffer = FindBuffer(handle);
    if (buffer == nullptr) {
        return false;
    }
    Kill(buffer);
    return true;
}

// The 3D setters: a known handle reports true even when the buffer has no 3D part.
template <typename Operation>
static bool For3DHandle(const SoundSample* sample, int32_t handle, Operation operation)
{
    // Unlike ForHandle, a negative handle is refused rather than applied to all buffers, and a
    // lost buffer is skipped without a failure.
    if (handle < 0) {
        return false;
    }
    SoundBuffer* buffer = sample->FindBuffer(handle);
    if (buffer == nullptr) {
        return false;
    }
    if (buffer->lost == 0 && buffer->buffer3D != nullptr) {
        operation(buffer);
    }
    return true;
}

bool SoundSample::SetPosition(int32_t handle, float x, float y, float z)
{
    return For3DHandle(this, handle, [x, y, z](SoundBuffer* buffer) { buffer->SetPosition(x, y, z); });
}

bool SoundSample::SetPositionV(int32_t handle, const Vector3* position)
{
    return For3DHandle(this, handle, [position](SoundBuffer* buffer) { buffer->SetPositionV(position); });
}

bool SoundSample::SetVelocity(int32_t handle, float x, float y, float z)
{
    return For3DHandle(this, handle, [x, y, z](SoundBuffer* buffer) { buffer->SetVelocity(x, y, z); });
}

bool SoundSample::SetVelocityV(int32_t handle, const Vector3* velocity)
{
    return For3DHandle(this, handle, [velocity](SoundBuffer* buffer) { buffer->SetVelocityV(velocity); });
}

bool SoundSample::SetMinDistance(int32_t handle, float distance)
{
    return For3DHandle(this, handle, [distance](SoundBuffer* buffer) { buffer->SetMinDistance(distance); });
}

bool SoundSample::SetMaxDistance(int32_t handle, float distance)
{
    return For3DHandle(this, handle, [distance](SoundBuffer* buffer) { buffer->SetMaxDistance(distance); });
}

// The key is first cut to kFileNameSize - 1 characters, just as LoadAs stores names, so a
// 40-character key compares by its first 31 characters. A sample with no name matches nothing.
bool SoundSample::HasFileName(const char* file) const
{
    if (file == nullptr) {
        return false;
    }
    char stored[kFileNameSize];
    StrCopyN(stored, file, kFileNameSize);
    return fileName[0] != '\0' && NameEqualNoCase(fileName, stored);
}
