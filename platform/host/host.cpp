/*
 * Keeps the process's one host and the settings read from the environment, each cached in a global
 * on first read and cleared only by ResetForTesting. ChosenKind picks the host kind once.
 * CheckSettings reads every setting early and, for a headless host, builds and checks a host that
 * Current later moves out and starts, so bad settings fail before any output. Stop signals only
 * set a flag, which the host's event poll takes as a Close.
 */
#include "platform/host/host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/headless_host.h"
#include "platform/host/host_choice.h"
#include "platform/host/host_settings.h"

namespace host {

namespace {

// The started host; null until the first Current.
std::unique_ptr<Host> gHost;
// The headless host checked by CheckSettings, started on the first use.
std::unique_ptr<HeadlessHost> gChecked;
// Null unless the program links the sdl host.
SdlHostStart gSdlStart = nullptr;

enum class Kind {
    Unknown,
    Sdl,
    Headless
};

Kind gKind = Kind::Unknown;
// 1 means virtual and 0 means real.
int gVirtualClock = -1;  // -1 not read yet
// -1 means not read yet; any accepted value is 0 or more.
int64_t gTimeOfDay = -1;

volatile sig_atomic_t gStopRequested = 0;

void OnStopSignal(int signal)
{
    // The handler only sets the flag and restores the default action, so the same signal a second
    // time ends the process.
    gStopRequested = 1;
    // A run that does not end on the first request still ends on the second.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
}

Kind ChosenKind()
{
    if (gKind != Kind::Unknown) {
        return gKind;
    }
    HostKind kind = HostKind::Headless;
    char message[256];
    // ChooseHost is told whether an sdl host is linked; on failure FailStart is given its message.
    if (!ChooseHost(std::getenv("QUORVEX_HOST"), gSdlStart != nullptr, &kind, message, sizeof(message))) {
        FailStart(message);
    }
    gKind = kind == HostKind::Sdl ? Kind::Sdl : Kind::Headless;
    return gKind;
}

// The headless host with its settings read and its script loaded; ends the run on a bad one.
void CheckHeadless()
{
    // The headless host is built and checked once, whether CheckSettings or Current gets here
    // first.
    if (gChecked) {
        return;
    }
    char error[512] = "";
    HeadlessSettings settings;
    if (!ReadHeadlessSettings(&settings, error, sizeof(error))) {
        FailStart(error);
    }
    auto headless = std::make_unique<HeadlessHost>(settings);
    if (!headless->Check(error, sizeof(error))) {
        FailStart(error);
    }
    gChecked = std::move(headless);
}

}  // namespace

void CheckSettings()
{
    const Kind kind = ChosenKind();
    // The clocks are read now so that a bad value fails before the program writes anything.
    VirtualClock();
    VirtualTimeOfDay();
    if (kind == Kind::Headless) {
        CheckHeadless();
    }
}

Host* Current()
{
    if (gHost) {
        return gHost.get();
    }
    char error[512] = "";
    if (ChosenKind() == Kind::Headless) {
        CheckHeadless();
        // The checked host is moved out, which leaves gChecked null; later calls return gHost
        // before reaching this point.
        std::unique_ptr<HeadlessHost> headless = std::move(gChecked);
        if (!headless->Start(error, sizeof(error))) {
            FailStart(error);
        }
        gHost = std::move(headless);
    } else {
        std::unique_ptr<Host> sdl = gSdlStart(error, sizeof(error));
        if (!sdl) {
            char message[768];
            std::snprintf(message, sizeof(message),
                          "cannot open a display (%s); set QUORVEX_HOST=headless to run without one", error);
            FailStart(message);
        }
        gHost = std::move(sdl);
    }
    // After the sdl host's start, which would put handlers of its own in place.
    CatchStopSignals();
    return gHost.get();
}

void InstallSdlHost(SdlHostStart start)
{
    gSdlStart = start;
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeStopRequest()
{
    // The flag is read and cleared, so each signal yields one Close.
    if (gStopRequested == 0) {
        return false;
    }
    gStopRequested = 0;
    return true;
}

Host* Started()
{
    return gHost.get();
}

bool VirtualClock()
{
    if (gVirtualClock < 0) {
        const char* clock = std::getenv("QUORVEX_CLOCK");
        const bool real = clock != nullptr && std::strcmp(clock, "real") == 0;
        // An empty value or "virtual" is treated like no value; only "real" turns the virtual
        // clock off. The value is echoed cut to 64 characters.
        if (clock != nullptr && clock[0] != '\0' && !real && std::strcmp(clock, "virtual") != 0) {
            char message[256];
            std::snprintf(message, sizeof(message), "QUORVEX_CLOCK: unknown clock \"%.64s\" (use real)", clock);
            FailStart(message);
        }
        // The clock is virtual only under a headless host.
        gVirtualClock = (ChosenKind() == Kind::Headless && !real) ? 1 : 0;
    }
    return gVirtualClock == 1;
}

int64_t VirtualFrames()
{
    // 0 until a host has started.
    return gHost ? gHost->FrameNumber() : 0;
}

int64_t VirtualTimeOfDay()
{
    if (gTimeOfDay < 0) {
        // This default is used when the variable is unset; a set value must parse as a whole
        // number within the bounds given.
        gTimeOfDay = 43200;
        if (const char* text = std::getenv("QUORVEX_TIME_OF_DAY")) {
            if (!ParseWholeNumber(text, 0, INT64_C(253402300799), &gTimeOfDay)) {
                char message[256];
                std::snprintf(message, sizeof(message), "QUORVEX_TIME_OF_DAY: \"%.64s\" is not a count of seconds",
                              text);
                FailStart(message);
            }
        }
    }
    return gTimeOfDay;
}

void ResetForTesting()
{
    // The stop flag and the installed sdl start function are kept; only the hosts and cached
    // settings are forgotten.
    gHost.reset();
    gChecked.reset();
    gKind = Kind::Unknown;
    gVirtualClock = -1;
    gTimeOfDay = -1;
}

}  // namespace host
