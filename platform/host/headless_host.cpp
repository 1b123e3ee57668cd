/*
 * Runs the program without a display, using the frame counter as its clock. The loaded script is
 * read by two cursors: PollEvent hands out focus and close events, and BeginFrame applies keys,
 * mouse motion and device loss as each frame begins. Check validates the script and output paths
 * without writing anything. Start then makes the capture directory and opens the WAV file. Each
 * BeginFrame mixes exactly one frame of audio, and each Present may save the frame as a PNG.
 */
#include "platform/host/headless_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/png_capture.h"

namespace host {

namespace {

// These actions go out as window events through PollEvent; every other action is applied as device
// state by ApplyInput.
bool IsMessage(ScriptAction action)
{
    return action == ScriptAction::FocusIn || action == ScriptAction::FocusOut || action == ScriptAction::Close;
}

// True when path names an existing directory.
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The directory a path's last part would be made in: "." for a bare name.
std::string ParentOf(const std::string& path)
{
    std::string trimmed = path;
    // Trailing slashes are dropped, but a lone "/" is kept. So "out/" gives ".", "/a/b/" gives
    // "/a", and "/a" gives "/".
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

}  // namespace

HeadlessHost::HeadlessHost(const HeadlessSettings& settings) : settings_(settings) {}

bool HeadlessHost::Check(char* error, size_t errorSize)
{
    // Start calls Check again, and checked_ keeps the script from being loaded a second time.
    if (checked_) {
        return true;
    }
    if (!settings_.inputFile.empty()) {
        char scriptError[384];
        if (!script_.Load(settings_.inputFile.c_str(), scriptError, sizeof(scriptError))) {
            std::snprintf(error, errorSize, "QUORVEX_INPUT: %s", scriptError);
            return false;
        }
    }
    const std::string& capture = settings_.captureDir;
    if (!capture.empty() && !IsDirectory(capture)) {
        struct stat info {};
        // A missing capture path is accepted only if nothing else exists under that name and its
        // parent is a directory, because Start creates just one level.
        if (::stat(capture.c_str(), &info) == 0 || !IsDirectory(ParentOf(capture))) {
            std::snprintf(error, errorSize, "QUORVEX_CAPTURE: \"%s\" is not a directory that can be made",
                          capture.c_str());
            return false;
        }
    }
    const std::string& audio = settings_.audioOut;
    // The audio path must not be a directory and its parent must exist; the file itself may or may
    // not exist yet.
    if (!audio.empty() && (IsDirectory(audio) || !IsDirectory(ParentOf(audio)))) {
        std::snprintf(error, errorSize, "QUORVEX_AUDIO_OUT: \"%s\" is not a file that can be written", audio.c_str());
        return false;
    }
    checked_ = true;
    return true;
}

bool HeadlessHost::Start(char* error, size_t errorSize)
{
    if (!Check(error, errorSize)) {
        return false;
    }
    if (!settings_.captureDir.empty()) {
        // One level is created; a missing parent is the user's to make.
        if (::mkdir(settings_.captureDir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::snprintf(error, errorSize, "QUORVEX_CAPTURE: cannot create the directory \"%s\"",
                          settings_.captureDir.c_str());
            return false;
        }
    }
    // The recording is opened at kAudioRate, the rate whose per-frame share BeginFrame writes.
    if (!settings_.audioOut.empty() && !wav_.Open(settings_.audioOut.c_str(), kAudioRate)) {
        std::snprintf(error, errorSize, "QUORVEX_AUDIO_OUT: cannot create \"%s\"", settings_.audioOut.c_str());
        return false;
    }
    return true;
}

bool HeadlessHost::UseScript(const char* text, char* error, size_t errorSize)
{
    // A new script is read from its start, but frame_ is not reset, so events scripted for frames
    // already begun come out on the next poll or frame.
    nextMessage_ = 0;
    nextInput_ = 0;
    return script_.Parse(text, std::strlen(text), error, errorSize);
}

bool HeadlessHost::Present(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    // Nothing is captured before the first BeginFrame. Names carry the frame number padded to six
    // digits, so frame 42 becomes frame-000042.png.
    if (!settings_.captureDir.empty() && frame_ >= 1 && settings_.captureFrames.Contains(frame_)) {
        char path[4096];
        std::snprintf(path, sizeof(path), "%s/frame-%06lld.png", settings_.captureDir.c_str(),
                      static_cast<long long>(frame_));
        // Only the first failed capture is reported; later ones are silent, and the run goes on.
        if (!WriteFramePng(path, pixels, width, height, pitchBytes) && !captureFailed_) {
            std::fprintf(stderr, "quorvex: cannot write the capture \"%s\"\n", path);
            captureFailed_ = true;
        }
    }
    // A scripted device loss makes exactly one Present return false.
    if (deviceLost_) {
        deviceLost_ = false;
        return false;
    }
    return true;
}

void HeadlessHost::OpenWindow(const char* title, int width, int height)
{
    (void)title;
    windowOpen_ = true;
    ResizeWindow(width, height);
    // The cursor starts at the centre of the size after ResizeWindow has clamped it.
    cursorX_ = width_ / 2;
    cursorY_ = height_ / 2;
}

void HeadlessHost::ResizeWindow(int width, int height)
{
    // Sizes below 1 become 1, so ClampCursor's upper bounds are never below 0.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    ClampCursor();
}

void HeadlessHost::SetTitle(const char* title)
{
    (void)title;
}

void HeadlessHost::CloseWindow()
{
    windowOpen_ = false;
}

void HeadlessHost::SetFullScreen(bool fullScreen)
{
    (void)fullScreen;
}

// Messages for frame N are handed out when the queue is polled for it, that is while
// frame N - 1 is the last one begun.
bool HeadlessHost::PollEvent(Event* event)
{
    // A stop signal is answered before any scripted event.
    if (TakeStopRequest()) {
        event->type = EventType::Close;
        return true;
    }
    // Messages run one frame ahead: with frame_ at 4, events scripted for frames up to 5 go out.
    const int64_t upcoming = frame_ + 1;
    const std::vector<ScriptEvent>& events = script_.Events();
    while (nextMessage_ < events.size() && events[nextMessage_].frame <= upcoming) {
        const ScriptEvent& scripted = events[nextMessage_++];
        // Non-message events are passed over here; the separate nextInput_ cursor applies them in
        // BeginFrame.
        if (!IsMessage(scripted.action)) {
            continue;
        }
        switch (scripted.action) {
        case ScriptAction::FocusIn:
            event->type = EventType::FocusIn;
            break;
        case ScriptAction::FocusOut:
            event->type = EventType::FocusOut;
            break;
        default:
            event->type = EventType::Close;
            break;
        }
        return true;
    }
    // A negative maxFrames means no limit. Once the limit is reached a single Close is sent, and
    // closeSent_ keeps it from repeating.
    if (settings_.maxFrames >= 0 && frame_ >= settings_.maxFrames && !closeSent_) {
        closeSent_ = true;
        event->type = EventType::Close;
        return true;
    }
    return false;
}

void HeadlessHost::WaitEvent(Event* event)
{
    // Nothing happens between frames here, so waiting lets frames of time pass until the
    // script has something; with nothing left to come the window is closed rather than
    // waiting for ever.
    while (!PollEvent(event)) {
        const bool moreScripted = nextMessage_ < script_.Events().size();
        const bool closeToCome = settings_.maxFrames >= 0 && !closeSent_;
        if (!moreScripted && !closeToCome) {
            std::fprintf(stderr, "quorvex: headless host: no scripted event is left to wait for; closing the window\n");
            event->type = EventType::Close;
            return;
        }
        // Each pass advances frame_, which lets later scripted events become due, and also mixes
        // and records a frame of audio.
        BeginFrame();
    }
}

void HeadlessHost::BeginFrame()
{
    ++frame_;
    const std::vector<ScriptEvent>& events = script_.Events();
    // Events for frames up to the current one are applied, so anything scripted for frame 0 takes
    // effect at the first BeginFrame.
    while (nextInput_ < events.size() && events[nextInput_].frame <= frame_) {
        ApplyInput(events[nextInput_++]);
    }
    // Exactly a frame of sound a frame, recorded or not, so that sounds end on time.
    int16_t samples[kAudioFramesPerFrame * 2] = {};
    if (audio_ != nullptr) {
        audio_->Mix(samples, kAudioFramesPerFrame);
    }
    if (wav_.IsOpen()) {
        wav_.Write(samples, kAudioFramesPerFrame);
    }
}

void HeadlessHost::ApplyInput(const ScriptEvent& event)
{
    switch (event.action) {
    case ScriptAction::KeyDown:
        // The code is masked to 0..255 to index keys_, and 0x80 marks the key as down. ButtonDown
        // and ButtonUp likewise mask the button to 0..3.
        keys_[event.a & 0xFF] = 0x80;
        break;
    case ScriptAction::KeyUp:
        keys_[event.a & 0xFF] = 0;
        break;
    case ScriptAction::MouseMove:
        // Motion adds up until TakeMouse. The cursor moves by the same amount but is clamped to
        // the client area, while the deltas are not clamped.
        mouse_.dx += event.a;
        mouse_.dy += event.b;
        cursorX_ += event.a;
        cursorY_ += event.b;
        ClampCursor();
        break;
    case ScriptAction::Wheel:
        // Each notch is 120, so a = -2 adds -240.
        mouse_.wheel += event.a * 120;
        break;
    case ScriptAction::ButtonDown:
        mouse_.buttons[event.a & 3] = 0x80;
        break;
    case ScriptAction::ButtonUp:
        mouse_.buttons[event.a & 3] = 0;
        break;
    case ScriptAction::LoseDevice:
        deviceLost_ = true;
        break;
    default:
        break;  // messages went out through PollEvent
    }
}

MouseSample HeadlessHost::TakeMouse()
{
    // Motion and wheel are cleared after each read, but buttons are kept, because they are state
    // rather than motion.
    MouseSample sample = mouse_;
    mouse_.dx = 0;
    mouse_.dy = 0;
    mouse_.wheel = 0;
    return sample;
}

void HeadlessHost::GetCursor(int* x, int* y) const
{
    *x = cursorX_;
    *y = cursorY_;
}

void HeadlessHost::SetCursor(int x, int y)
{
    cursorX_ = x;
    cursorY_ = y;
    ClampCursor();
}

void HeadlessHost::ClampCursor()
{
    // The cursor is kept within 0..width_-1 and 0..height_-1.
    if (cursorX_ < 0) {
        cursorX_ = 0;
    }
    if (cursorY_ < 0) {
        cursorY_ = 0;
    }
    if (cursorX_ > width_ - 1) {
        cursorX_ = width_ - 1;
    }
    if (cursorY_ > height_ - 1) {
        cursorY_ = height_ - 1;
    }
}

}  // namespace host
