#pragma once
// Runs the real quorvex binary on the headless host in a fresh temporary directory with its
// own configuration directory, and reads back what it left: the log, files, the store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace e2e {

namespace fs = std::filesystem;

// A fresh scratch directory for one test, removed when the object goes.
class Sandbox {
public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Config() const { return root_ / "config"; }
    // A directory below the root, created.
    fs::path Dir(const std::string& relative) const;
    // Writes a file (directories created), returns its path.
    fs::path Write(const std::string& relative, const std::string& text) const;
    // Writes "Data/System/StartUp.dat" under base (the root when empty).
    fs::path WriteStartUp(const std::string& text, const fs::path& base = {}) const;

private:
    ScratchDir scratch_;
    fs::path root_;
};

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
    std::string log;     // SystemLog.txt of the start-up directory, or empty
};

struct RunOptions {
    fs::path workingDir{};                     // the start-up directory
    std::vector<std::string> args{};           // after the program name
    std::map<std::string, std::string> env{};  // beside QUORVEX_HOST and QUORVEX_CONFIG_DIR
    int maxFrames = 10;                        // QUORVEX_MAX_FRAMES; 0 leaves it unset
    std::string input{};                       // scripted input; empty: none
    int timeoutSeconds = 120;                  // a run still going then is killed (exit 124)
    std::vector<std::string> wrapper{};        // a command the binary runs under (setpriv ...)
};

RunResult RunQuorvex(const Sandbox& sandbox, const RunOptions& options);

// Log lines without their indentation, in order.
std::vector<std::string> LogLines(const std::string& log);
// How many lines equal text once trimmed.
int CountLines(const std::string& log, const std::string& text);
// Index of the first trimmed line equal to text at or after from, or -1.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);

std::string ReadFile(const fs::path& path);
std::vector<uint8_t> ReadBytes(const fs::path& path);
// Width and height of a PNG file from its header; false when it is no PNG.
bool PngSize(const fs::path& path, uint32_t* width, uint32_t* height);

// Built with the sanitizers, whose game runs cost several times more: a test that repeats a
// run many times may leave some of the repeats to the plain build, which runs them all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

// The cases a sweep of count game runs takes, in order: every one in the plain build; under
// the sanitizers a fixed sample of at most kSanitizedSweep, spread evenly from the first case
// to the last.
constexpr int kSanitizedSweep = 40;
std::vector<int> SweepCases(int count);

// The canonical form of a directory as the program reports it (symbolic links resolved).
std::string Canonical(const fs::path& path);

// A start-up script: a "Graphics" block that changes to the "Scripts" path (so that
// "Graphics.cfg" lies in "Data/System"), raises the log priority so that the mode lines
// show, and holds the "StartUp" statements given (one a line) and "Create".
std::string StartUpScript(const std::string& startUpStatements, const std::string& afterCreate = "");

}  // namespace e2e
