#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool OnPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(SdlHostTest, WindowUnderXvfbShowsTheFrameAndClosesOnARealCloseEvent)
{
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run is not installed; the sdl host is not tested";
    const std::string command = std::string("env QUORVEX_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ") +
                                // The display libraries SDL loads keep blocks for the whole process.
                                "ASAN_OPTIONS=detect_leaks=0 " + "xvfb-run -a -s '-screen 0 1024x768x24' " +
                                QUORVEX_SDL_CHECK + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    if (output.find("Xvfb failed to start") != std::string::npos ||
        output.find("cannot open a display") != std::string::npos) {
        GTEST_SKIP() << "Xvfb cannot start here: " << output;
    }
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("sdl window check: passed"), std::string::npos) << output;
}

}  // namespace
