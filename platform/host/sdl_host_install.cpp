// Puts the sdl host in the program that links this library, before main runs.
#include <memory>

#include "platform/host/host_choice.h"
#include "platform/host/sdl_host.h"

namespace host {
namespace {

std::unique_ptr<Host> StartSdl(char* error, size_t errorSize)
{
    auto sdl = std::make_unique<SdlHost>();
    if (!sdl->Start(error, errorSize)) {
        return nullptr;
    }
    return sdl;
}

struct Installer {
    Installer() { InstallSdlHost(&StartSdl); }
};

const Installer gInstaller;

}  // namespace
}  // namespace host
