#pragma once
// SoundManager: the engine's sound. Owns the sound device with its primary buffer and 3D
// listener, every loaded sample (SoundSample children) and the music player, a filter graph
// fed from a looping playlist. The graphics start-up calls Init; the engine's update pass
// calls Update once a frame (children, music fade, deferred 3D settings, next track).
#include <cstdint>

#include "foundation/node_list_class.h"
#include "sound/playlist_entry.h"
#include "sound/sound_sample.h"

struct IDirectSound8;
struct IDirectSound3DListener;
struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IBaseFilter;
struct IPin;
struct IBasicAudio;
class QuibClass;

typedef uint32_t MusicState;
enum : MusicState {
    kMusicNone = 0,
    kMusicRunning = 1,
    kMusicStopped = 2,
};

// Volume v in 0..1 as an attenuation in hundredths of a decibel: 1 gives 0, 0.25 gives
// -5000, 0 gives -10000.
int32_t SoundVolumeToAttenuation(float volume);

class SoundManager : public NodeListClass {
public:
    static constexpr float kFadeStep = 0.02f;
    // The longest full music file name (directory, separator and entry name).
    static constexpr int kMusicPathMax = 511;

    SoundManager();
    ~SoundManager() override;

    void Reset() override;
    void Update(float frameTime, NodeClass* context) override;

    bool Init(uint32_t cooperativeLevel);
    bool SetFormat(uint32_t channels, uint32_t rate, uint32_t bits);

    SoundSample* FindSample(const char* file) const;
    SoundSample* GetSample(const char* file, PlayType playType, bool loop);
    SoundSample* GetSample3D(const char* file, PlayType playType, bool loop, bool highAccuracy);

    // Music.
    bool AddPlaylistEntry(const char* file, bool clearFirst);
    bool ClearPlaylist();
    bool PlayMusic();
    bool StopMusic();
    void SetMusicVolume(float volume, bool immediate);
    bool SetMusicVolumeNow(float volume);
    bool PlayNextFile();

    // Script blocks: "Sound" (top level), "Sample", "Sample3D" and "Music" (inside "Sound").
    static QuibClass* SoundBlock(void* context, QuibClass* token);
    static QuibClass* SampleBlock(void* context, QuibClass* token);
    static QuibClass* Sample3DBlock(void* context, QuibClass* token);
    static QuibClass* MusicBlock(void* context, QuibClass* token);

    // Fields, in order.
    IDirectSound8* directSound;
    IDirectSound3DListener* listener;
    uint32_t primaryChannels;
    uint32_t primaryRate;
    uint32_t primaryBits;
    SoundSample* currentScriptSample;
    uint8_t highAccuracy3D;
    uint8_t listenerCommit;
    IGraphBuilder* graph;
    IMediaControl* mediaControl;
    IMediaSeeking* mediaSeeking;
    IBaseFilter* sourceFilter;
    IBaseFilter* newSourceFilter;
    IBasicAudio* basicAudio;
    MusicState musicState;
    float musicVolumeNow;
    float musicVolumeTarget;
    float fadeStep;
    int64_t position;
    int64_t duration;
    PlaylistEntry* playlistHead;
    PlaylistEntry* playlistTail;
    PlaylistEntry* playlistCursor;
    int32_t playlistCount;

private:
    SoundSample* NewSample(const char* file, PlayType playType, bool loop, bool is3D, bool highAccuracy);
    QuibClass* SampleStatement(QuibClass* token, bool is3D);
    void SetGraphVolume(float volume);
    // The steps of Init; each logs what failed.
    bool CreateSoundDevice(uint32_t cooperativeLevel);
    bool CreateMusicGraph();
    void ReleaseDevice();
    void ReleaseMusic();
    void FreePlaylist();
    bool RemoveSourceFromGraph();
    // The steps of PlayNextFile: the entry after the cursor (the first after the last), the
    // new source rendered in place of the old one, and the new track rewound with its length
    // read. Each gives false where it failed.
    PlaylistEntry* NextPlaylistEntry();
    bool RenderNewSource(IPin* pin);
    bool RewindTrack();
    // Counts a turn whose file could not be played; after a whole round of them the music is
    // stopped and false is returned.
    bool MissedTurn();
    // Entries tried since a file last played; a whole round of misses stops the search.
    int32_t missesInRow;
};

extern SoundManager* g_soundManager;
