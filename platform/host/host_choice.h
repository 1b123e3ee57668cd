#pragma once
// Which host a process runs. QUORVEX_HOST names it; unset, it is the sdl host where the
// program links one and the headless host where it does not. Only the game and the sdl tests
// link the sdl host (quorvex_host_sdl): the other programs never load SDL, X11 or the audio
// libraries, and run headless without being told.
#include <cstddef>
#include <memory>

#include "platform/host/host.h"

namespace host {

enum class HostKind {
    Sdl,
    Headless
};

// False with the reason in message when the name is no host, or names the sdl host in a
// program without it.
bool ChooseHost(const char* name, bool haveSdl, HostKind* kind, char* message, size_t messageSize);

// Starts the sdl host; null with SDL's reason in error when no display can be opened.
using SdlHostStart = std::unique_ptr<Host> (*)(char* error, size_t errorSize);

// Called by the sdl host's library before main; until then the program has no sdl host.
void InstallSdlHost(SdlHostStart start);

}  // namespace host
