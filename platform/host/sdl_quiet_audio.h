#pragma once
// While a QuietSoundLibrary lives, the ALSA library that SDL's audio driver uses writes none of
// its own error lines to stderr. Opening a device where there is none makes it print several
// lines of configuration errors before SDL reports the failure, which the host already says in
// one line of its own. Only a library already in the process is touched (SDL loads it, linked
// or at its audio start-up); none is loaded here, so nothing is added to what the host needs.

namespace host {

class QuietSoundLibrary {
public:
    QuietSoundLibrary();
    ~QuietSoundLibrary();
    QuietSoundLibrary(const QuietSoundLibrary&) = delete;
    QuietSoundLibrary& operator=(const QuietSoundLibrary&) = delete;

private:
    void* library_ = nullptr;
    // snd_lib_error_set_handler, or null where the library is not in the process.
    void* setHandler_ = nullptr;
};

}  // namespace host
