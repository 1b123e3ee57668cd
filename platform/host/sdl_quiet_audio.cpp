#include "platform/host/sdl_quiet_audio.h"

#include <dlfcn.h>

namespace host {

namespace {

// The library's error handler: the file, line, function and error code of a message, then
// its format and arguments.
typedef void (*SoundErrorHandler)(const char* file, int line, const char* function, int error, const char* format, ...);
typedef int (*SetSoundErrorHandler)(SoundErrorHandler handler);

void DropSoundError(const char*, int, const char*, int, const char*, ...) {}

SetSoundErrorHandler AsSetter(void* symbol)
{
    return reinterpret_cast<SetSoundErrorHandler>(symbol);
}

}  // namespace

QuietSoundLibrary::QuietSoundLibrary()
{
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library_ == nullptr) {
        return;
    }
    setHandler_ = dlsym(library_, "snd_lib_error_set_handler");
    if (setHandler_ != nullptr) {
        AsSetter(setHandler_)(DropSoundError);
    }
}

QuietSoundLibrary::~QuietSoundLibrary()
{
    // A null handler is the library's own default again.
    if (setHandler_ != nullptr) {
        AsSetter(setHandler_)(nullptr);
    }
    if (library_ != nullptr) {
        dlclose(library_);
    }
}

}  // namespace host
