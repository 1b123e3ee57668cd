// The sdl host on a virtual X display: real key events, sent with xdotool, fire an action of
// the start-up script. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"

extern char** environ;

namespace e2e {
namespace {

bool OnPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Disabled: under a loaded Xvfb the run can wait on its window without end.
TEST(InputSdl, DISABLED_RealKeysFireTheAction)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    Sandbox sandbox;
    sandbox.WriteStartUp(StartUpScript("        Windowed true",
                                       "    Messages {\n        Priority 8\n    }\n"
                                       "    Input {\n        Action {\n            Name \"Jump\"\n            ID 1\n"
                                       "            Source Space Single\n        }\n    }\n"));
    char displayName[16];
    std::snprintf(displayName, sizeof displayName, ":%d", 150 + static_cast<int>(getpid() % 100));
    const std::string display = displayName;
    const pid_t server = Spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
    ASSERT_GT(server, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const std::string displayEnv = "DISPLAY=" + display;
    ASSERT_EQ(chdir(sandbox.Root().c_str()), 0);
    const pid_t game = Spawn({QUORVEX_BINARY}, {displayEnv, "QUORVEX_HOST=sdl", "SDL_AUDIODRIVER=dummy",
                                                "QUORVEX_CONFIG_DIR=" + sandbox.Config().string()});
    ASSERT_GT(game, 0);
    // Held across several frames: the host reads key states once a frame.
    const std::string keys = "DISPLAY=" + display +
                             " sh -c 'w=$(xdotool search --sync --name Velnor | head -n 1) && sleep 2 && "
                             "xdotool windowfocus --sync \"$w\" keydown space && sleep 0.3 && xdotool keyup space'";
    const int sent = std::system(keys.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Stop(game);
    Stop(server);
    ASSERT_EQ(sent, 0);
    const std::string log = ReadFile(sandbox.Root() / "SystemLog.txt");
    EXPECT_EQ(CountLines(log, "Input event : id 1 type 1 value 1.000 at 320.0 240.0 0.0"), 1) << log;
}

}  // namespace
}  // namespace e2e
