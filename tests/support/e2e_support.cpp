/*
 * Runs the built program in a child shell for end-to-end tests and reads back what it left behind.
 * A Sandbox owns a scratch directory whose name carries the current test's name, with a config
 * subdirectory; RunQuorvex writes one shell command that changes into the working directory, sets
 * the headless environment, runs the binary under a kill timeout, and sends its output and exit
 * code to files in the sandbox, then reads those and SystemLog.txt from the working directory. The
 * other functions read the results: trimmed log lines, PNG sizes and evenly spread test cases.
 */
#include "tests/support/e2e_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Single-quoted for the shell.
std::string Quote(const std::string& text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    for (char c : text) {
        if (c == '\'') {
            // A quote inside becomes '\'' so it's is written as 'it'\''s'.
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

std::string Trim(const std::string& line)
{
    size_t begin = 0;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) {
        ++begin;
    }
    size_t end = line.size();
    // Leading spaces and tabs go, and trailing spaces, CR and LF go; a trailing tab stays.
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    return line.substr(begin, end - begin);
}

// The test's name in its directory's, so that one left by a crash is told apart.
std::string SandboxPrefix()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("quorvex-e2e-") + (info != nullptr ? info->name() : "test");
}

}  // namespace

Sandbox::Sandbox() : scratch_(SandboxPrefix()), root_(scratch_.Path())
{
    if (!scratch_.Made()) {
        ADD_FAILURE() << "no scratch directory for the run";
    }
    scratch_.Dir("config");
}

fs::path Sandbox::Dir(const std::string& relative) const
{
    // Creates the directory, then returns its full path under the sandbox root.
    scratch_.Dir(relative);
    return root_ / relative;
}

fs::path Sandbox::Write(const std::string& relative, const std::string& text) const
{
    scratch_.Write(relative, text);
    return root_ / relative;
}

fs::path Sandbox::WriteStartUp(const std::string& text, const fs::path& base) const
{
    const fs::path dir = (base.empty() ? root_ : base) / "Data" / "System";
    fs::create_directories(dir);
    const fs::path path = dir / "StartUp.dat";
    // A compiled copy beside the text is loaded instead of it: a new text must not meet an
    // old copy.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) {
            // Lower-cased so the compiled copy is found whatever the case of its name.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (name == "startup.quib") {
            fs::remove(entry.path());
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

RunResult RunQuorvex(const Sandbox& sandbox, const RunOptions& options)
{
    const fs::path cwd = options.workingDir.empty() ? sandbox.Root() : options.workingDir;
    const fs::path outFile = sandbox.Root() / "run-output.txt";
    const fs::path rcFile = sandbox.Root() / "run-rc.txt";

    std::string command;
    command.append("cd ").append(Quote(cwd.string())).append(" && env QUORVEX_HOST=headless");
    command.append(" QUORVEX_CONFIG_DIR=").append(Quote(sandbox.Config().string()));
    // A zero or negative limit sets no frame variable.
    if (options.maxFrames > 0) {
        command.append(" QUORVEX_MAX_FRAMES=").append(std::to_string(options.maxFrames));
    }
    if (!options.input.empty()) {
        const fs::path inputFile = sandbox.Root() / "input.txt";
        // The input text goes through a file in the sandbox, whose path is passed in
        // QUORVEX_INPUT.
        std::ofstream(inputFile, std::ios::binary) << options.input;
        command.append(" QUORVEX_INPUT=").append(Quote(inputFile.string()));
    }
    for (const auto& [name, value] : options.env) {
        command.append(" ").append(name).append("=").append(Quote(value));
    }
    // A hang must fail the test, not the whole run.
    // QUORVEX_E2E_TIMEOUT_SCALE stretches it for slow builds (the thread sanitizer's).
    long long timeout = options.timeoutSeconds;
    if (const char* scale = std::getenv("QUORVEX_E2E_TIMEOUT_SCALE")) {
        const long long factor = std::atoll(scale);
        // Factors from 2 to 100 apply and anything else, including a non-number read as 0, is
        // ignored: a 30-second timeout with scale 4 becomes 120.
        if (factor > 1 && factor <= 100) {
            timeout *= factor;
        }
    }
    command.append(" timeout -s KILL ").append(std::to_string(timeout)).append(" ");
    // Wrapper words come after timeout, so the wrapper runs under the limit and starts the binary
    // itself.
    for (const std::string& word : options.wrapper) {
        command.append(Quote(word)).append(" ");
    }
    command.append(Quote(QUORVEX_BINARY));
    for (const std::string& arg : options.args) {
        command.append(" ").append(Quote(arg));
    }
    // Output and errors go to one file and the shell writes the exit status of the timeout command
    // into another, so the result does not rest on what system returns.
    command.append(" > ").append(Quote(outFile.string())).append(" 2>&1; echo $? > ").append(Quote(rcFile.string()));
    std::system(command.c_str());

    RunResult result;
    result.output = ReadFile(outFile);
    const std::string rc = ReadFile(rcFile);
    // A missing status file gives -1.
    result.exitCode = rc.empty() ? -1 : std::atoi(rc.c_str());
    // The program's log is read from its working directory, which can differ from the sandbox
    // root.
    result.log = ReadFile(cwd / "SystemLog.txt");
    return result;
}

std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(Trim(line));
    }
    return lines;
}

int CountLines(const std::string& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : LogLines(log)) {
        // Only whole trimmed lines equal to text count; a line that merely contains it does not.
        count += line == text ? 1 : 0;
    }
    return count;
}

int FindLine(const std::vector<std::string>& lines, const std::string& text, int from)
{
    // A negative start counts as 0; -1 means no line from there on matches.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i] == text) {
            return i;
        }
    }
    return -1;
}

std::string ReadFile(const fs::path& path)
{
    // Only a regular file is read: a pipe would wait for a writer.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool PngSize(const fs::path& path, uint32_t* width, uint32_t* height)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes reach the end of the height field: 8 signature bytes, then the header chunk's
    // length and type, width at 16 and height at 20, all big-endian.
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        return false;
    }
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
               static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

std::vector<int> SweepCases(int count)
{
    // Sanitized builds run at most kSanitizedSweep cases; others run all.
    const int taken = kSanitizedBuild ? std::min(count, kSanitizedSweep) : count;
    std::vector<int> cases;
    for (int i = 0; i < taken; ++i) {
        // Evenly from 0 to count - 1, both ends included.
        cases.push_back(taken == 1 ? 0 : static_cast<int>(static_cast<long long>(i) * (count - 1) / (taken - 1)));
    }
    return cases;
}

std::string Canonical(const fs::path& path)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    // If the path can't be resolved, for example because it doesn't exist, it is returned as
    // given.
    return error ? path.string() : canonical.string();
}

std::string StartUpScript(const std::string& startUpStatements, const std::string& afterCreate)
{
    // The startup statements go inside StartUp and afterCreate after the Create line, all in one
    // Graphics block that first changes to Scripts.
    return "Graphics {\n    ChangeDir Scripts\n    Messages {\n        Priority 7\n    }\n    StartUp {\n" +
           startUpStatements + "\n    }\n    Create\n" + afterCreate + "\n}\n";
}

}  // namespace e2e
