#pragma once
// The one harness of the tests that show a real window on a virtual X display: whether the
// programs it takes are installed, the xvfb-run prefix that picks a free display, a command
// run with its output read, and the words that say the display could not be had (the test is
// then skipped, not failed: the machine lacks it, the code is not at fault).
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace xvfb {

// True where program is an executable file in one of the PATH's folders; asks no shell.
inline bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    const std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// True where Xvfb and xvfb-run are installed (and xdotool, when the test sends keys with it).
inline bool Installed(bool withXdotool)
{
    return OnPath("xvfb-run") && OnPath("Xvfb") && (!withXdotool || OnPath("xdotool"));
}

// The prefix that runs a command on a fresh virtual display of width x height, 24 bits deep;
// serverOptions go to Xvfb itself.
inline std::string RunPrefix(int width, int height, const std::string& serverOptions = "")
{
    std::string prefix = "xvfb-run -a -s '-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!serverOptions.empty()) {
        prefix += " " + serverOptions;
    }
    return prefix + "'";
}

struct Result {
    int status = -1;  // as pclose gives it
    std::string output;
};

// A command started through a pipe, its output read when it is finished; the test may do its
// own work (look at the screen) in between.
class Command {
public:
    explicit Command(const std::string& command) : pipe_(popen(command.c_str(), "r")) {}
    ~Command()
    {
        if (pipe_ != nullptr) {
            pclose(pipe_);
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    bool Started() const { return pipe_ != nullptr; }

    // Reads the output until the command ends, and its status.
    Result Finish()
    {
        Result result;
        if (pipe_ == nullptr) {
            return result;
        }
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe_) != nullptr) {
            result.output += buffer;
        }
        result.status = pclose(pipe_);
        pipe_ = nullptr;
        return result;
    }

private:
    FILE* pipe_;
};

// Runs a command to its end.
inline Result Run(const std::string& command)
{
    Command running(command);
    return running.Finish();
}

// True where the output says no display could be had: Xvfb did not start, or the host could
// not open the display it gave.
inline bool CouldNotStart(const std::string& output)
{
    return output.find("Xvfb failed to start") != std::string::npos ||
           output.find("cannot open a display") != std::string::npos;
}

}  // namespace xvfb
