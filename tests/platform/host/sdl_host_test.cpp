#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/xvfb_harness.h"

namespace {

xvfb::Result RunCheck(const std::string& environment, const std::string& wrapper, const std::string& mode)
{
    // The display libraries SDL loads keep blocks for the whole process.
    return xvfb::Run("env " + environment + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + wrapper +
                     " timeout 60 " + QUORVEX_SDL_CHECK + " " + mode + " 2>&1");
}

TEST(SdlHostTest, WindowUnderXvfbShowsTheFrameAndClosesOnARealCloseEvent)
{
    if (!xvfb::Installed(false)) {
        GTEST_SKIP() << "xvfb-run is not installed; the sdl host is not tested";
    }
    const xvfb::Result run = RunCheck("QUORVEX_HOST=sdl SDL_VIDEODRIVER=x11", xvfb::RunPrefix(1024, 768), "");
    if (xvfb::CouldNotStart(run.output)) {
        GTEST_SKIP() << "Xvfb cannot start here: " << run.output;
    }
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("sdl window check: passed"), std::string::npos) << run.output;
}

// A back buffer larger than the screen is scaled down to fit and centred; a window that
// another program destroys ends like a close, not with an X error (also not at the exit,
// when SDL closes its display connection).
TEST(SdlHostTest, LargeWindowsFitTheScreenAndADestroyedWindowIsAClose)
{
    if (!xvfb::Installed(false)) {
        GTEST_SKIP() << "xvfb-run is not installed; the sdl host is not tested";
    }
    for (const char* mode : {"fit", "destroy"}) {
        const xvfb::Result run = RunCheck("QUORVEX_HOST=sdl SDL_VIDEODRIVER=x11", xvfb::RunPrefix(1366, 768), mode);
        if (xvfb::CouldNotStart(run.output)) {
            GTEST_SKIP() << "Xvfb cannot start here: " << run.output;
        }
        ASSERT_TRUE(WIFEXITED(run.status)) << mode << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << mode << "\n" << run.output;
        EXPECT_NE(run.output.find("screen 1366x768, window 960x768 at 203,0"), std::string::npos) << mode << "\n"
                                                                                                  << run.output;
        EXPECT_NE(run.output.find("sdl window check: passed"), std::string::npos) << mode << "\n" << run.output;
        if (std::string(mode) == "fit") {
            EXPECT_NE(run.output.find("desktop mode 1366x768"), std::string::npos) << run.output;
        }
    }
}

// Where no audio device opens (here: a sound device name that none has), the player reads
// the host's one line, not the sound library's own errors, however often the mix is attached.
TEST(SdlHostTest, NoAudioDeviceGivesOneLineOfItsOwn)
{
    const xvfb::Result run = xvfb::Run(std::string("env QUORVEX_HOST=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa "
                                                   "AUDIODEV=quorvex-no-such-device ASAN_OPTIONS=detect_leaks=0 "
                                                   "timeout 60 ") +
                                       QUORVEX_SDL_CHECK + " audio 2>&1");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    int own = 0;
    size_t at = 0;
    while ((at = run.output.find("quorvex: no audio output (", at)) != std::string::npos) {
        ++own;
        ++at;
    }
    EXPECT_EQ(own, 1) << run.output;
    EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sdl window check: passed"), std::string::npos) << run.output;
}

// Without a display SDL would fall back to a driver that shows nothing; the host refuses it
// unless it is asked for by name.
TEST(SdlHostTest, NoDisplayGivesTheMessageInsteadOfAnUnseenGame)
{
    for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER QUORVEX_HOST=sdl",
                                    "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 QUORVEX_HOST=sdl"}) {
        const xvfb::Result run = RunCheck(environment, "", "");
        ASSERT_TRUE(WIFEXITED(run.status)) << environment << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << environment << "\n" << run.output;
        EXPECT_NE(run.output.find("QUORVEX_HOST=headless"), std::string::npos) << environment << "\n" << run.output;
    }
}

}  // namespace
