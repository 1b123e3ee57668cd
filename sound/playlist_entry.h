#pragma once
// One music file of the Sound Manager's looping playlist.
struct PlaylistEntry {
    static constexpr int kFileNameSize = 256;

    PlaylistEntry* next;
    char fileName[kFileNameSize];
};
