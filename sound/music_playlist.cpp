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

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Filters a graph of this player holds at most: a source, a decoder and a renderer, with
// room for a source being swapped in.
constexpr int kMaxGraphFilters = 16;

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

bool SoundManager::PlayNextFile()
{
    // Music needs its graph.
    if (mediaControl == nullptr || graph == nullptr) {
        return false;
    }
    // Move to the next entry, wrapping to the first.
    if (playlistHead == nullptr) {
        return false;
    }
    playlistCursor =
        (playlistCursor == nullptr || playlistCursor->next == nullptr) ? playlistHead : playlistCursor->next;
    PlaylistEntry* entry = playlistCursor;
    // Build the full path and check the file is there. A name too long for the path is refused,
    // never cut: a cut name could open another file.
    const char* directory = g_gameEngine != nullptr ? g_gameEngine->GetPathById(kPathMusic) : nullptr;
    char fullName[kMusicPathMax + 1];
    const int written =
        std::snprintf(fullName, sizeof fullName, "%s\\%s", directory != nullptr ? directory : ".", entry->fileName);
    const bool fits = written >= 0 && written < static_cast<int>(sizeof fullName);
    if (!fits || GetFileAttributesA(fullName) == INVALID_FILE_ATTRIBUTES) {
        LogWarningLine("Music file not found : %s", entry->fileName);
        MissedTurn();
        return false;
    }
    // Add the new file's source and find its output pin.
    WCHAR wideName[kMusicPathMax + 1];
    MultiByteToWideCharSimple(fullName, wideName, kMusicPathMax + 1);
    IPin* pin = nullptr;
    const bool added =
        SUCCEEDED(graph->AddSourceFilter(wideName, wideName, &newSourceFilter)) && newSourceFilter != nullptr;
    if (!added) {
        newSourceFilter = nullptr;
    }
    const bool found = added && SUCCEEDED(newSourceFilter->FindPin(L"Output", &pin)) && pin != nullptr;
    // A file that is there but gives no stream is passed over as a missing one is: the graph
    // and the track that ended stay as they were, so the next entry comes at the next turn.
    if (!found) {
        DropUnusedSource(graph, pin, newSourceFilter);
        LogWarningLine("Music file cannot be played : %s", entry->fileName);
        MissedTurn();
        return false;
    }
    bool rendered = false;
    // Stop the music before the graph is rebuilt.
    bool stopped = true;
    if (musicState != kMusicStopped) {
        stopped = SUCCEEDED(mediaControl->Stop());
        if (stopped) {
            musicState = kMusicStopped;
        }
    }
    bool listed = true;
    if (stopped) {
        // Drop every connection and take the old source out; the decoder and renderer stay for
        // the next track.
        IEnumFilters* filters = nullptr;
        listed = SUCCEEDED(graph->EnumFilters(&filters)) && filters != nullptr;
        if (listed) {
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
                if (held[i] != sourceFilter) {
                    graph->AddFilter(held[i], nullptr);
                }
                held[i]->Release();
            }
        }
    }
    // Render the new source and keep it in place of the old one.
    if (listed) {
        if (sourceFilter != nullptr) {
            sourceFilter->Release();
        }
        rendered = SUCCEEDED(graph->Render(pin));
        sourceFilter = newSourceFilter;
        newSourceFilter = nullptr;
    }
    DropUnusedSource(graph, pin, newSourceFilter);
    // Rewind the new track and read its length.
    bool rewound = false;
    if (rendered && mediaSeeking != nullptr) {
        LONGLONG start = 0;
        if (SUCCEEDED(mediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning))) {
            mediaSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
            LONGLONG length = 0;
            rewound = SUCCEEDED(mediaSeeking->GetDuration(&length));
            if (rewound) {
                duration = length;
            }
            position = 0;
            musicState = kMusicStopped;
        }
    }
    if (rewound) {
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
