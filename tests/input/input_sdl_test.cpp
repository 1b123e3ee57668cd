// The sdl host on a virtual X display: real key events, sent with xdotool, fire an action of
// the start-up script. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/e2e_support.h"
#include "tests/support/xvfb_harness.h"

namespace e2e {
namespace {

// A small window keeps the frames quick. Space is held until the log shows the action: the
// host reads the keys once a frame, and a loaded machine may take longer than any fixed hold
// between two frames. Then "q", the game's exit key, ends the run. Every wait is bounded, and
// xvfb-run picks a free display.
TEST(InputSdl, RealKeysFireTheAction)
{
    if (!xvfb::Installed(true)) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    Sandbox sandbox;
    sandbox.WriteStartUp(StartUpScript("        Windowed true\n        Resoloution 640 480",
                                       "    Messages {\n        Priority 8\n    }\n"
                                       "    Input {\n        Action {\n            Name \"Jump\"\n            ID 101\n"
                                       "            Source Space Single\n        }\n    }\n"));
    sandbox.Write("keys.sh", "QUORVEX_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                             "QUORVEX_CONFIG_DIR=\"$1\" timeout -k 5 60 \"$2\" &\n"
                             "game=$!\n"
                             "w=$(timeout 30 xdotool search --sync --name Velnor | head -n 1)\n"
                             "[ -n \"$w\" ] || { echo 'no window'; kill $game; wait $game; exit 3; }\n"
                             "timeout 10 xdotool windowfocus --sync \"$w\"\n"
                             "xdotool keydown space\n"
                             "i=0\n"
                             "until grep -q 'Input event : id 101' SystemLog.txt 2>/dev/null || [ $i -ge 300 ]; do\n"
                             "    sleep 0.1; i=$((i+1))\n"
                             "done\n"
                             "xdotool keyup space\n"
                             "xdotool keydown q\n"
                             "wait $game\n"
                             "status=$?\n"
                             "xdotool keyup q 2>/dev/null\n"
                             "exit $status\n");
    const xvfb::Result run =
        xvfb::Run("cd '" + sandbox.Root().string() + "' && timeout -k 5 90 " + xvfb::RunPrefix(1024, 768) +
                  " sh keys.sh '" + sandbox.Config().string() + "' '" + QUORVEX_BINARY + "' 2>&1");
    const std::string& output = run.output;
    const int status = run.status;
    if (xvfb::CouldNotStart(output)) {
        GTEST_SKIP() << "Xvfb cannot start here: " << output;
    }
    const std::string log = ReadFile(sandbox.Root() / "SystemLog.txt");
    ASSERT_TRUE(WIFEXITED(status)) << output << log;
    // The game ended through its exit key, not the time limit.
    EXPECT_EQ(WEXITSTATUS(status), 0) << output << log;
    int fired = 0;
    for (const std::string& line : LogLines(log)) {
        fired += line.rfind("Input event : id 101 type 1 value 1.000 at ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(fired, 1) << output << log;
}

}  // namespace
}  // namespace e2e
