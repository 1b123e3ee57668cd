/*
 * Turns a host name into a HostKind: a missing or empty name picks sdl when haveSdl is set and
 * headless otherwise, while "sdl" without haveSdl, or any unknown name, fails and writes the
 * reason to message.
 */
#include "platform/host/host_choice.h"

#include <cstdio>
#include <cstring>

namespace host {

bool ChooseHost(const char* name, bool haveSdl, HostKind* kind, char* message, size_t messageSize)
{
    if (name == nullptr || name[0] == '\0') {
        *kind = haveSdl ? HostKind::Sdl : HostKind::Headless;
        return true;
    }
    if (std::strcmp(name, "headless") == 0) {
        *kind = HostKind::Headless;
        return true;
    }
    if (std::strcmp(name, "sdl") == 0) {
        if (!haveSdl) {
            std::snprintf(message, messageSize,
                          "QUORVEX_HOST: this program is built without the sdl host (use headless)");
            return false;
        }
        *kind = HostKind::Sdl;
        return true;
    }
    // %.64s quotes at most 64 bytes of the name in the message.
    std::snprintf(message, messageSize, "QUORVEX_HOST: unknown host \"%.64s\" (use sdl or headless)", name);
    return false;
}

}  // namespace host
