// The Sound Manager's music: a looping playlist played through the filter graph, with a
// volume that fades toward a target once a frame.
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/dshow/dshow.h"
#include "platform/win32/files.h"
#include "script/script_manager.h"
#include "sound/sound_manager.h"

namespace {

// What a turn still holds of a source it did not keep: the pin goes, the source leaves the graph.
void DropUnusedSource(IGraphBuilder* graph, IPin*& pin, IBaseFilter*& source)
{
    if (pin != nullptr) {
        pin->Release();
        pin = nullptr;
    }
    if (source != nullptr) {
        graph->RemoveFilter(source);
        source->Release();
        source = nullptr;
    }
}

// Filters a graph of this player holds at most: a source, a decoder and a renderer, with
// room for a source being swapped in.
constexpr int kMaxGraphFilters = 16;

// The full name of a playlist entry in the "Music" directory, when the file is there. A name
// too long for the path is refused, never cut: a cut name could open another file.
bool FindMusicFile(const char* entryName, char (&fullName)[SoundManager::kMusicPathMax + 1])
{
    const char* directory = g_gameEngine != nullptr ? g_gameEngine->GetPathById(kPathMusic) : nullptr;
    const int written =
        std::snprintf(fullName, sizeof fullName, "%s\\%s", directory != nullptr ? directory : ".", entryName);
    const bool fits = written >= 0 && written < static_cast<int>(sizeof fullName);
    return fits && GetFileAttributesA(fullName) != INVALID_FILE_ATTRIBUTES;
}

// Adds the file's source to the graph and finds the pin it plays from; false, with what was
// taken left in source and pin for DropUnusedSource, when either is missing.
bool AddSourceWithOutput(IGraphBuilder* graph, const char* fullName, IBaseFilter*& source, IPin*& pin)
{
    WCHAR wideName[SoundManager::kMusicPathMax + 1];
    MultiByteToWideCharSimple(fullName, wideName, SoundManager::kMusicPathMax + 1);
    if (FAILED(graph->AddSourceFilter(wideName, wideName, &source)) || source == nullptr) {
        source = nullptr;
        return false;
    }
    return SUCCEEDED(source->FindPin(L"Output", &pin)) && pin != nullptr;
}

// Drops every connection of the graph and takes the old source out; the decoder and the
// renderer stay for the next track. False when the graph's filters cannot be listed.
bool TakeOutSource(IGraphBuilder* graph, IBaseFilter* oldSource)
{
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)) || filters == nullptr) {
        return false;
    }
    IBaseFilter* held[kMaxGraphFilters];
    ULONG count = 0;
    ULONG fetched = 0;
    while (count < kMaxGraphFilters && filters->Next(1, &held[count], &fetched) == S_OK && fetched == 1) {
        ++count;
    }
    filters->Release();
    for (ULONG i = 0; i < count; ++i) {
        graph->RemoveFilter(held[i]);
    }
    for (ULONG i = 0; i < count; ++i) {
        if (held[i] != oldSource) {
            graph->AddFilter(held[i], nullptr);
        }
        held[i]->Release();
    }
    return true;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

void SoundManager::FreePlaylist()
{
    PlaylistEntry* entry = playlistHead;
    while (entry != nullptr) {
        PlaylistEntry* following = entry->next;
        delete entry;
        entry = following;
    }
    playlistHead = nullptr;
    playlistTail = nullptr;
    playlistCursor = nullptr;
    playlistCount = 0;
    missesInRow = 0;
}

bool SoundManager::RemoveSourceFromGraph()
{
    if (sourceFilter == nullptr) {
        return false;
    }
    if (graph != nullptr) {
        graph->RemoveFilter(sourceFilter);
    }
    sourceFilter->Release();
    sourceFilter = nullptr;
    return true;
}

bool SoundManager::AddPlaylistEntry(const char* file, bool clearFirst)
{
    if (clearFirst) {
        ClearPlaylist();
    }
    if (file == nullptr) {
        return false;
    }
    PlaylistEntry* entry = new (std::nothrow) PlaylistEntry();
    if (entry == nullptr) {
        return false;
    }
    entry->next = nullptr;
    StrCopyN(entry->fileName, file, PlaylistEntry::kFileNameSize);
    if (playlistTail != nullptr) {
        playlistTail->next = entry;
    } else {
        playlistHead = entry;
    }
    playlistTail = entry;
    ++playlistCount;
    return true;
}

bool SoundManager::ClearPlaylist()
{
    if (mediaControl != nullptr && musicState != kMusicStopped && SUCCEEDED(mediaControl->Stop())) {
        musicState = kMusicStopped;
    }
    // The cleared track must not play on from where it stopped at the next PlayMusic.
    RemoveSourceFromGraph();
    FreePlaylist();
    position = 0;
    duration = 0;
    return true;
}

bool SoundManager::PlayMusic()
{
    if (mediaControl == nullptr) {
        return false;
    }
    if (musicState == kMusicRunning) {
        return true;
    }
    if (FAILED(mediaControl->Run())) {
        return false;
    }
    musicState = kMusicRunning;
    missesInRow = 0;
    return true;
}

bool SoundManager::StopMusic()
{
    if (mediaControl == nullptr) {
        return false;
    }
    if (musicState == kMusicStopped) {
        return true;
    }
    if (FAILED(mediaControl->Stop())) {
        return false;
    }
    musicState = kMusicStopped;
    return true;
}

void SoundManager::SetMusicVolume(float volume, bool immediate)
{
    musicVolumeTarget = Clamp01(volume);
    if (immediate) {
        musicVolumeNow = musicVolumeTarget;
        SetGraphVolume(musicVolumeNow);
    }
}

bool SoundManager::SetMusicVolumeNow(float volume)
{
    if (basicAudio == nullptr) {
        return false;
    }
    musicVolumeNow = volume;
    SetGraphVolume(Clamp01(volume));
    return true;
}

PlaylistEntry* SoundManager::NextPlaylistEntry()
{
    if (playlistHead == nullptr) {
        return nullptr;
    }
    playlistCursor =
        (playlistCursor == nullptr || playlistCursor->next == nullptr) ? playlistHead : playlistCursor->next;
    return playlistCursor;
}

bool SoundManager::RenderNewSource(IPin* pin)
{
    if (sourceFilter != nullptr) {
        sourceFilter->Release();
    }
    const bool rendered = SUCCEEDED(graph->Render(pin));
    // Kept whether or not it rendered: it is in the graph either way, and the next turn's
    // rebuild takes it out.
    sourceFilter = newSourceFilter;
    newSourceFilter = nullptr;
    return rendered;
}

bool SoundManager::RewindTrack()
{
    if (mediaSeeking == nullptr) {
        return false;
    }
    LONGLONG start = 0;
    if (FAILED(mediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning))) {
        return false;
    }
    mediaSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    LONGLONG length = 0;
    const bool measured = SUCCEEDED(mediaSeeking->GetDuration(&length));
    if (measured) {
        duration = length;
    }
    position = 0;
    musicState = kMusicStopped;
    return measured;
}

bool SoundManager::PlayNextFile()
{
    if (mediaControl == nullptr || graph == nullptr) {
        return false;
    }
    PlaylistEntry* entry = NextPlaylistEntry();
    if (entry == nullptr) {
        return false;
    }
    char fullName[kMusicPathMax + 1];
    if (!FindMusicFile(entry->fileName, fullName)) {
        LogWarningLine("Music file not found : %s", entry->fileName);
        MissedTurn();
        return false;
    }
    IPin* pin = nullptr;
    // A file that is there but gives no stream is passed over as a missing one is: the graph
    // and the track that ended stay as they were, so the next entry comes at the next turn.
    if (!AddSourceWithOutput(graph, fullName, newSourceFilter, pin)) {
        DropUnusedSource(graph, pin, newSourceFilter);
        LogWarningLine("Music file cannot be played : %s", entry->fileName);
        MissedTurn();
        return false;
    }
    // The graph is rebuilt only while it is stopped; a graph that would not stop takes the new
    // source beside the old one.
    bool cleared = true;
    if (StopMusic()) {
        cleared = TakeOutSource(graph, sourceFilter);
    }
    const bool rendered = cleared && RenderNewSource(pin);
    DropUnusedSource(graph, pin, newSourceFilter);
    if (rendered && RewindTrack()) {
        missesInRow = 0;
        return true;
    }
    // The graph was changed but holds no track it can play: an end that is already reached
    // brings the next entry at the next turn, once the Update has run the graph again, instead
    // of waiting for the old track's length.
    position = 0;
    duration = 0;
    LogWarningLine("Music file cannot be played : %s", entry->fileName);
    return MissedTurn();
}

bool SoundManager::MissedTurn()
{
    // A whole round without a track: stop asking every frame until the music is played again.
    if (++missesInRow >= playlistCount) {
        if (mediaControl != nullptr && SUCCEEDED(mediaControl->Stop())) {
            musicState = kMusicStopped;
        }
        return false;
    }
    return true;
}

QuibClass* SoundManager::MusicBlock(void* context, QuibClass* token)
{
    SoundManager* manager = static_cast<SoundManager*>(context);
    ScriptManager* scripts = g_scriptManager;
    if (manager == nullptr || scripts == nullptr) {
        return token;
    }
    if (scripts->TokenIs(token, "Clear")) {
        manager->ClearPlaylist();
    } else if (scripts->TokenIs(token, "Add")) {
        token = scripts->NextToken(token, false);
        const char* file = scripts->GetString(token);
        if (file != nullptr && file[0] != '\0') {
            manager->AddPlaylistEntry(file, false);
        }
        if (manager->playlistTail != nullptr) {
            LogPriorityLine(kLogLevelDetail, "Added Playlist Entry   - %s", manager->playlistTail->fileName);
        }
    } else if (scripts->TokenIs(token, "Play")) {
        manager->PlayMusic();
    } else if (scripts->TokenIs(token, "Stop")) {
        manager->StopMusic();
    } else if (scripts->TokenIs(token, "Volume")) {
        token = scripts->NextToken(token, false);
        const float volume = Clamp01(scripts->GetFloat(token));
        manager->musicVolumeTarget = volume;
        manager->musicVolumeNow = volume;
        manager->SetGraphVolume(volume);
    }
    return token;
}
