/*
 * Runs the engine's sound: a DirectSound device with its 3D listener, the loaded samples as child
 * nodes, and a DirectShow filter graph for music. Init registers the script blocks, then builds
 * the device and then the graph; Reset releases the samples first, then the music and then the
 * device. Samples are found by file name among the children and created on first request, so each
 * file is loaded once. Update runs the children, steps the music volume towards its target,
 * commits the frame's deferred 3D settings and moves the playlist on when the current track's
 * position reaches its length.
 */
#include "sound/sound_manager.h"

#include <cmath>

#include "engine/game_engine.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound8/dsound8.h"
#include "script/script_manager.h"

SoundManager* g_soundManager = nullptr;

namespace {

// Each block gets this manager as its context; Sample, Sample3D and Music are nested under Sound.
void RegisterScriptBlocks(ScriptManager& scripts, SoundManager* manager)
{
    const struct {
        ScriptHandler handler;
        const char* name;
        const char* parent;
    } blocks[] = {
        {SoundManager::SoundBlock, "Sound", nullptr},
        {SoundManager::SampleBlock, "Sample", "Sound"},
        {SoundManager::Sample3DBlock, "Sample3D", "Sound"},
        {SoundManager::MusicBlock, "Music", "Sound"},
    };
    for (const auto& block : blocks) {
        // A second Init (after a Reset) finds its blocks in place.
        if (scripts.FindCallback(block.name, block.parent) == nullptr) {
            scripts.AddCallback(block.handler, manager, block.name, block.parent);
        }
    }
}

// The device's primary buffer, with 3D control; null where the device gives none.
IDirectSoundBuffer* CreatePrimaryBuffer(IDirectSound8* device)
{
    DSBUFFERDESC desc{};
    desc.dwSize = kDsBufferDescSize32;
    // The primary buffer needs 3D control to give out the listener interface.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(device->CreateSoundBuffer(&desc, &primary, nullptr))) {
        return nullptr;
    }
    return primary;
}

// One of the graph's interfaces; null, with the failure logged, where the graph gives none.
template <typename Interface>
bool TakeGraphInterface(IGraphBuilder* graph, REFIID id, Interface*& out, const char* failure)
{
    // out is cleared on failure so that ReleaseMusic skips it.
    if (FAILED(graph->QueryInterface(id, reinterpret_cast<void**>(&out)))) {
        out = nullptr;
        LogErrorLine("%s", failure);
        return false;
    }
    return true;
}

}  // namespace

int32_t SoundVolumeToAttenuation(float volume)
{
    // Volume is clamped to 0..1, then its square root scales the attenuation: 0.64 gives sqrt 0.8,
    // so (1 - 0.8) * -10000 = -2000.
    const float clamped = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    return static_cast<int32_t>((1.0f - std::sqrt(clamped)) * -10000.0f);
}

SoundManager::SoundManager()
    : directSound(nullptr), listener(nullptr), primaryChannels(0), primaryRate(0), primaryBits(0),
      currentScriptSample(nullptr), highAccuracy3D(0), listenerCommit(0), graph(nullptr), mediaControl(nullptr),
      mediaSeeking(nullptr), sourceFilter(nullptr), newSourceFilter(nullptr), basicAudio(nullptr),
      musicState(kMusicNone), musicVolumeNow(1.0f), musicVolumeTarget(1.0f), fadeStep(kFadeStep), position(0),
      duration(0), playlistHead(nullptr), playlistTail(nullptr), playlistCursor(nullptr), playlistCount(0),
      missesInRow(0)
{
    typeId = kTypeIdSoundManager;
    SetName("Sound Manager");
    // Reset gives every field its starting value and needs no device or graph to be present.
    Reset();
}

SoundManager::~SoundManager()
{
    Reset();
    // The global is cleared only when it points at this manager.
    if (g_soundManager == this) {
        g_soundManager = nullptr;
    }
}

void SoundManager::Reset()
{
    // Samples hold buffers of the device: they go first.
    NodeListClass::Reset();
    currentScriptSample = nullptr;
    // Music goes before the device, each release skipping what is null.
    ReleaseMusic();
    ReleaseDevice();
    musicVolumeNow = 1.0f;
    musicVolumeTarget = 1.0f;
    fadeStep = kFadeStep;
    highAccuracy3D = 0;
    listenerCommit = 0;
    primaryChannels = 0;
    primaryRate = 0;
    primaryBits = 0;
    position = 0;
    duration = 0;
    musicState = kMusicNone;
}

void SoundManager::ReleaseDevice()
{
    if (listener != nullptr) {
        listener->Release();
        listener = nullptr;
    }
    if (directSound != nullptr) {
        directSound->Release();
        directSound = nullptr;
    }
}

void SoundManager::ReleaseMusic()
{
    // A graph that never started (kMusicNone) is stopped too; only an already stopped one is not.
    if (mediaControl != nullptr && musicState != kMusicStopped) {
        mediaControl->Stop();
    }
    FreePlaylist();
    // The filters and the graph's interfaces are released before the graph itself.
    IUnknown* interfaces[] = {newSourceFilter, sourceFilter, basicAudio, mediaSeeking, mediaControl, graph};
    for (IUnknown* object : interfaces) {
        if (object != nullptr) {
            object->Release();
        }
    }
    newSourceFilter = nullptr;
    sourceFilter = nullptr;
    basicAudio = nullptr;
    mediaSeeking = nullptr;
    mediaControl = nullptr;
    graph = nullptr;
}

bool SoundManager::Init(uint32_t cooperativeLevel)
{
    if (g_gameEngine == nullptr) {
        return false;
    }
    if (ScriptManager* scripts = g_gameEngine->scriptManager) {
        RegisterScriptBlocks(*scripts, this);
    }
    // The device is built before the graph; a failure in either returns false, and what was
    // already built stays until the next Init or Reset releases it.
    if (!CreateSoundDevice(cooperativeLevel) || !CreateMusicGraph()) {
        return false;
    }
    LogLine("Done - Success");
    return true;
}

bool SoundManager::CreateSoundDevice(uint32_t cooperativeLevel)
{
    ReleaseDevice();
    // The pointer is cleared on failure so that ReleaseDevice never releases a half-set value.
    if (FAILED(DirectSoundCreate8(nullptr, &directSound, nullptr)) || directSound == nullptr) {
        directSound = nullptr;
        LogErrorLine("Failed to create Direct Sound");
        return false;
    }
    // Uses the engine's window; Init has already checked that the engine exists.
    if (FAILED(directSound->SetCooperativeLevel(g_gameEngine->window, cooperativeLevel))) {
        LogErrorLine("Failed to set Cooperative Level");
        return false;
    }
    IDirectSoundBuffer* primary = CreatePrimaryBuffer(directSound);
    if (primary == nullptr) {
        LogErrorLine("Primary sound buffer creation failed");
        return false;
    }
    // The listener's reference keeps the primary buffer for the device's life.
    void* object = nullptr;
    if (FAILED(primary->QueryInterface(IID_IDirectSound3DListener, &object)) || object == nullptr) {
        primary->Release();
        LogErrorLine("Failed to Create 3D Listener");
        return false;
    }
    listener = static_cast<IDirectSound3DListener*>(object);
    primary->Release();
    return true;
}

bool SoundManager::CreateMusicGraph()
{
    // S_FALSE, given when the thread is already initialised, passes, so a second Init gets
    // through.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        LogErrorLine("Failed to Initialise Music COM");
        return false;
    }
    // This also frees the playlist, so a new Init starts with an empty one.
    ReleaseMusic();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(&graph))) ||
        graph == nullptr) {
        graph = nullptr;
        LogErrorLine("Failed to create DirectShow Graph");
        return false;
    }
    // The interfaces are taken in order and the first failure stops the rest; those already taken
    // stay until ReleaseMusic.
    return TakeGraphInterface(graph, IID_IMediaControl, mediaControl, "Failed to get the Media Control Interface") &&
           TakeGraphInterface(graph, IID_IMediaSeeking, mediaSeeking, "Failed to get the Media Seek Interface") &&
           TakeGraphInterface(graph, IID_IBasicAudio, basicAudio, "Failed to get the Audio Control Interface");
}

bool SoundManager::SetFormat(uint32_t channels, uint32_t rate, uint32_t bits)
{
    if (directSound == nullptr) {
        return false;
    }
    IDirectSoundBuffer* primary = CreatePrimaryBuffer(directSound);
    if (primary == nullptr) {
        return false;
    }
    // The values are kept even if SetFormat fails; SetFrequencyScale scales by primaryRate.
    primaryChannels = channels;
    primaryRate = rate;
    primaryBits = bits;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = static_cast<WORD>(bits);
    // 2 channels of 16 bits give a block of 4 bytes, and at 44100 Hz 176400 bytes a second.
    format.nBlockAlign = static_cast<WORD>((bits / 8) * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    format.cbSize = 0;
    const bool set = SUCCEEDED(primary->SetFormat(&format));
    primary->Release();
    return set;
}

void SoundManager::SetGraphVolume(float volume)
{
    if (basicAudio != nullptr) {
        basicAudio->put_Volume(SoundVolumeToAttenuation(volume));
    }
}

void SoundManager::Update(float frameTime, NodeClass* context)
{
    NodeListClass::Update(frameTime, context);
    // Fade the music towards its target volume. The fade moves whether or not anything is
    // heard: the game waits on it.
    if (musicVolumeNow != musicVolumeTarget) {
        // Each frame moves by fadeStep and is clamped at the target: from 1.0 to 0.5 with a step
        // of 0.02 takes 25 frames.
        if (musicVolumeNow < musicVolumeTarget) {
            musicVolumeNow += fadeStep;
            if (musicVolumeNow > musicVolumeTarget) {
                musicVolumeNow = musicVolumeTarget;
            }
        } else {
            musicVolumeNow -= fadeStep;
            if (musicVolumeNow < musicVolumeTarget) {
                musicVolumeNow = musicVolumeTarget;
            }
        }
        SetGraphVolume(musicVolumeNow);
    }
    // The frame's 3D changes were deferred so that the mixer takes them all at once.
    if (listenerCommit != 0) {
        // The flag is cleared even without a listener, so commits never pile up.
        listenerCommit = 0;
        if (listener != nullptr) {
            listener->CommitDeferredSettings();
        }
    }
    // The next track is loaded stopped; it starts here, so that the music plays on.
    if (musicState == kMusicRunning && mediaSeeking != nullptr) {
        LONGLONG now = 0;
        if (SUCCEEDED(mediaSeeking->GetCurrentPosition(&now))) {
            position = now;
            // Run is called only when PlayNextFile succeeded and left the music not running; a
            // failed Run leaves the state as it was.
            if (position >= duration && PlayNextFile() && musicState != kMusicRunning && mediaControl != nullptr &&
                SUCCEEDED(mediaControl->Run())) {
                musicState = kMusicRunning;
            }
        }
    }
}

SoundSample* SoundManager::FindSample(const char* file) const
{
    if (file == nullptr) {
        return nullptr;
    }
    // Children are scanned by type in order; the first whose file name matches is returned.
    for (NodeClass* node = FindChildByType(kTypeIdSoundSample); node != nullptr;
         node = FindChildByType(kTypeIdSoundSample, node)) {
        SoundSample* sample = static_cast<SoundSample*>(node);
        if (sample->HasFileName(file)) {
            return sample;
        }
    }
    return nullptr;
}

SoundSample* SoundManager::NewSample(const char* file, PlayType playType, bool loop, bool is3D, bool highAccuracy)
{
    // The load's result is not checked: the new sample is already a child and is returned either
    // way.
    SoundSample* sample = NewTracked<SoundSample>("Sound");
    if (sample == nullptr) {
        return nullptr;
    }
    AddChild(sample);
    if (is3D) {
        sample->Load3D(file, playType, loop, highAccuracy);
    } else {
        sample->Load(file, playType, loop);
    }
    return sample;
}

SoundSample* SoundManager::GetSample(const char* file, PlayType playType, bool loop)
{
    if (file == nullptr) {
        return nullptr;
    }
    if (SoundSample* existing = FindSample(file)) {
        // An existing sample is returned as it is; playType and loop apply only to a new one.
        return existing;
    }
    return NewSample(file, playType, loop, false, false);
}

SoundSample* SoundManager::GetSample3D(const char* file, PlayType playType, bool loop, bool highAccuracy)
{
    if (file == nullptr) {
        return nullptr;
    }
    if (SoundSample* existing = FindSample(file)) {
        return existing;
    }
    return NewSample(file, playType, loop, true, highAccuracy);
}
