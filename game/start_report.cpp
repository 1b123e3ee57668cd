/*
 * Writes the program's terminal messages: the help and version text, refusals for an unusable
 * start, the base-directory install, and diagnoses when the start or the run fails or scores go
 * unsaved. Text taken from paths, files, the log or arguments passes through Printable before it
 * is printed. NoteReportPlaces is meant to run while the engine's paths exist, so that reports
 * written after shutdown can still name the base directory, the scripts directory and the log.
 * Without a note, the reports fall back to the engine's live fields and then to fixed defaults.
 */
#include "game/start_report.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/game_engine.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "game/manager_lookups.h"
#include "platform/win32/files.h"
#include "platform/win32/registry.h"

namespace {

constexpr const char kVersion[] = "0.1";

// Where the base directory, the scripts and the log are, noted while the engine's paths
// exist: a run that ends on an error is reported after its shutdown freed them.
struct NotedPlaces {
    // This is set last in NoteReportPlaces, so the reports read the other fields only after all
    // three have been filled.
    bool noted = false;
    char base[MAX_PATH] = {};
    char scripts[MAX_PATH] = {};
    char log[MAX_PATH * 2] = {};
};

NotedPlaces& Places()
{
    static NotedPlaces places;
    return places;
}

// A text from a file or the log, made safe for the terminal: control bytes become '?'.
void Printable(const char* text, char* out, size_t outSize)
{
    // CR and LF are dropped, other bytes below 32 and byte 127 become '?', and bytes of 128 and
    // above are kept. The output is cut to outSize - 1 characters: "a\tb\n" gives "a?b". outSize
    // must be at least 1.
    size_t o = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0' && o + 1 < outSize; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n' || c == '\r') {
            continue;
        }
        out[o++] = (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
    out[o] = '\0';
}

// Where the base directory came from: the store's "Path", or the start-up directory.
void BaseOrigin(GameEngine& engine, char* out, size_t outSize)
{
    char stored[MAX_PATH];
    char store[MAX_PATH];
    // When a "Path" is stored, the report names the store file, falling back to the bare name
    // registry.txt if the platform cannot give the store's path.
    if (engine.GetRegistryString("Path", stored, sizeof stored)) {
        if (!PlatformRegistryStorePath(store, sizeof store)) {
            StrCopyN(store, "registry.txt", sizeof store);
        }
        std::snprintf(out, outSize, "from \"Path\" in %s", store);
    } else {
        std::snprintf(out, outSize, "the start-up directory, no \"Path\" stored");
    }
}

void LogPath(GameEngine& engine, char* out, size_t outSize)
{
    // Without a default path or a log, the path becomes "./SystemLog.txt".
    const char* directory = engine.defaultPath != nullptr ? engine.defaultPath->directory : ".";
    const MessageManager* log = GameLog();
    const char* name = log != nullptr ? log->FileName() : "SystemLog.txt";
    std::snprintf(out, outSize, "%s/%s", directory, name);
}

void LogLocation(GameEngine& engine, char* out, size_t outSize)
{
    char path[MAX_PATH * 2];
    if (Places().noted) {
        StrCopyN(path, Places().log, sizeof path);
    } else {
        LogPath(engine, path, sizeof path);
    }
    // Only an existing file is named; otherwise the report says that no log was written.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        std::snprintf(out, outSize, "no log was written");
    } else {
        std::snprintf(out, outSize, "see %s", path);
    }
}

// A directory longer than the engine's paths hold: which one, how long, and the limit.
void ReportTooLong(const char* what, const std::string& path)
{
    // The buffer holds the whole path, so nothing is cut.
    std::vector<char> shown(path.size() + 1);
    Printable(path.c_str(), shown.data(), shown.size());
    std::fprintf(stderr,
                 "quorvex: the %s %s is %zu characters long, longer than the %d a path may have here; not started\n",
                 what, shown.data(), path.size(), MAX_PATH - 1);
}

}  // namespace

bool HandleInformationOption(int argc, char** argv, int* exitCode)
{
    // Only a lone option counts: "--version extra" returns false and is not handled here.
    if (argc != 2) {
        return false;
    }
    const char* option = argv[1];
    if (std::strcmp(option, "--version") == 0) {
        std::printf("quorvex %s\n", kVersion);
        *exitCode = 0;
        return true;
    }
    if (std::strcmp(option, "--help") != 0) {
        return false;
    }
    std::printf("quorvex %s: the Quorvex arcade game.\n"
                "\n"
                "usage: quorvex              play: runs Data/System/StartUp.dat of the base directory\n"
                "       quorvex -T FILE      compiles FILE.Dat of the working directory into FILE.Quib,\n"
                "                            written to Data/System of the base directory\n"
                "       quorvex -A FILE      writes FILE.Quib of the working directory out as FILE.Txt\n"
                "       quorvex --install    records the working directory as the base directory\n"
                "       quorvex --help | --version\n"
                "\n"
                "The log is SystemLog.txt in the start-up directory; settings are kept in\n"
                "registry.txt in $QUORVEX_CONFIG_DIR, $XDG_CONFIG_HOME/quorvex or ~/.config/quorvex.\n"
                "QUORVEX_HOST=headless runs without a window; QUORVEX_MAX_FRAMES, QUORVEX_INPUT,\n"
                "QUORVEX_CAPTURE and the other headless settings are described in README.md.\n",
                kVersion);
    *exitCode = 0;
    return true;
}

bool ReportUnusableStartDirectory(const char* dataDirectory)
{
    char directory[MAX_PATH];
    // The data directory is refused only when the joined path is longer than MAX_PATH - 1. The
    // backslashes are turned into slashes only for the message.
    if (_getcwd(directory, static_cast<int>(sizeof directory)) != nullptr) {
        std::string data = std::string(directory) + "/" + dataDirectory;
        if (data.size() <= static_cast<size_t>(MAX_PATH - 1)) {
            return false;
        }
        for (char& c : data) {
            c = c == '\\' ? '/' : c;
        }
        ReportTooLong("data directory", data);
        return true;
    }
    std::error_code error;
    const std::string full = std::filesystem::current_path(error).string();
    // When _getcwd fails but std::filesystem can read the directory, the failure is reported as a
    // start-up directory that is too long.
    if (error) {
        std::fprintf(stderr, "quorvex: the start-up directory cannot be read (%s); not started\n",
                     error.message().c_str());
        return true;
    }
    ReportTooLong("start-up directory", full);
    return true;
}

void ReportUnpassableArguments(int argc, char** argv, size_t lineSize)
{
    // The first argument holding a double quote is named; if none holds one, the arguments are
    // reported as longer than lineSize - 1.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strchr(argv[i], '"') != nullptr) {
            std::vector<char> shown(std::strlen(argv[i]) + 1);
            Printable(argv[i], shown.data(), shown.size());
            std::fprintf(stderr,
                         "quorvex: the argument %s holds a double quote, which cannot be passed on; not started\n",
                         shown.data());
            return;
        }
    }
    std::fprintf(stderr,
                 "quorvex: the arguments are longer than the %zu characters a command line holds; not started\n",
                 lineSize - 1);
}

bool IsInstallOption(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], "--install") == 0;
}

int InstallBaseDirectory(GameEngine& engine)
{
    char directory[MAX_PATH];
    // On any failure, including a missing default path, the function returns exit code 1 and
    // prints nothing to stdout.
    if (engine.defaultPath == nullptr || !engine.SetRegistryString("Path", engine.defaultPath->directory)) {
        std::fprintf(stderr, "quorvex: the base directory could not be recorded in the registry store\n");
        return 1;
    }
    Printable(engine.defaultPath->directory, directory, sizeof directory);
    std::printf("quorvex: base directory %s\n", directory);
    return 0;
}

void NoteReportPlaces(GameEngine& engine)
{
    NotedPlaces& places = Places();
    StrCopyN(places.base, engine.appPath != nullptr ? engine.appPath->directory : ".", sizeof places.base);
    const PathRecord* scripts = engine.paths;
    // The scripts directory is the first record in the engine's path list whose id is
    // kPathScripts.
    while (scripts != nullptr && scripts->id != kPathScripts) {
        scripts = scripts->next;
    }
    // An empty text marks no scripts path, and ReportFailedStart then ignores the note's scripts
    // entry.
    StrCopyN(places.scripts, scripts != nullptr ? scripts->directory : "", sizeof places.scripts);
    LogPath(engine, places.log, sizeof places.log);
    places.noted = true;
}

void ReportFailedStart(GameEngine& engine, const char* script, StartFailure failure)
{
    const NotedPlaces& places = Places();
    // The base comes from the note if one was made, otherwise from the engine's app path, and
    // otherwise from ".".
    const char* base = places.noted ? places.base : engine.appPath != nullptr ? engine.appPath->directory : ".";
    // The directory the script was looked for in; a missing data path falls back to the
    // start-up directory in the engine, so name the path it should have been.
    char looked[MAX_PATH * 5];
    const PathRecord* scripts = engine.paths;
    while (scripts != nullptr && scripts->id != kPathScripts) {
        scripts = scripts->next;
    }
    // The script's directory is taken from the note, then from the live path list, then from
    // Data/System under the base.
    if (places.noted && places.scripts[0] != '\0') {
        std::snprintf(looked, sizeof looked, "%s/%s", places.scripts, script);
    } else if (scripts != nullptr) {
        std::snprintf(looked, sizeof looked, "%s/%s", scripts->directory, script);
    } else {
        std::snprintf(looked, sizeof looked, "%s/Data/System/%s", base, script);
    }
    char origin[MAX_PATH + 64];
    BaseOrigin(engine, origin, sizeof origin);
    char log[MAX_PATH * 2 + 16];
    LogLocation(engine, log, sizeof log);

    char what[160];
    const bool present = GetFileAttributesA(looked) != INVALID_FILE_ATTRIBUTES;
    // Causes are checked in order: the graphics never started, an error was logged, the script is
    // missing, and otherwise the log's first problem.
    if (failure == StartFailure::GraphicsNotStarted) {
        std::snprintf(what, sizeof what, "did not start the graphics (no \"Create\" ran)");
    } else if (failure == StartFailure::ErrorLogged) {
        char error[120];
        Printable(FirstLoggedError(), error, sizeof error);
        std::snprintf(what, sizeof what, "ended on an error: %s", error);
    } else if (!present) {
        std::snprintf(what, sizeof what, "was not found");
    } else {
        char problem[120];
        Printable(GameLog() != nullptr ? GameLog()->FirstProblem() : "", problem, sizeof problem);
        // With no problem text, the message reads just "failed".
        std::snprintf(what, sizeof what, "failed%s%s", problem[0] != '\0' ? ": " : "", problem);
    }
    char shownLooked[sizeof looked];
    char shownBase[MAX_PATH];
    Printable(looked, shownLooked, sizeof shownLooked);
    Printable(base, shownBase, sizeof shownBase);
    std::fprintf(stderr, "quorvex: cannot start: %s %s (base directory %s, %s); %s\n", shownLooked, what, shownBase,
                 origin, log);
}

void ReportRunEndedOnError(GameEngine& engine)
{
    char error[512];
    Printable(FirstLoggedError(), error, sizeof error);
    char log[MAX_PATH * 2 + 16];
    LogLocation(engine, log, sizeof log);
    std::fprintf(stderr, "quorvex: the game ended during the run on an error: %s; %s\n", error, log);
}

void ReportUnsavedScores(const char* file, const char* why)
{
    char shownFile[MAX_PATH * 2];
    char shownWhy[256];
    Printable(file, shownFile, sizeof shownFile);
    Printable(why, shownWhy, sizeof shownWhy);
    std::fprintf(stderr, "quorvex: the new high scores of this run were not saved: %s cannot be written (%s)\n",
                 shownFile, shownWhy);
}

void ReportFailedTool(char letter, const char* fileName)
{
    char name[MAX_PATH];
    Printable(fileName, name, sizeof name);
    char problem[512] = "";
    if (const MessageManager* log = GameLog()) {
        Printable(log->FirstProblem(), problem, sizeof problem);
    }
    // This names the log by its fixed name, while the other reports use LogLocation.
    std::fprintf(stderr, "quorvex: -%c %s failed%s%s (see SystemLog.txt)\n", letter, name,
                 problem[0] != '\0' ? ": " : "", problem);
}

void ReportLogHeld(const char* logName)
{
    char directory[MAX_PATH];
    // If the working directory cannot be read, "." is shown.
    if (_getcwd(directory, static_cast<int>(sizeof directory)) == nullptr) {
        StrCopyN(directory, ".", sizeof directory);
    }
    std::fprintf(stderr, "quorvex: another quorvex is running in %s (it holds %s); not started\n", directory, logName);
}

namespace {

// The directory whose lock guards the base directory's data (the working one), and the base
// directory, both safe for the terminal.
struct DataPlaces {
    char directory[MAX_PATH];
    char base[MAX_PATH];
};

// The struct is returned by value, so the texts outlive the local buffer.
DataPlaces ShownDataPlaces(GameEngine& engine)
{
    char directory[MAX_PATH];
    if (_getcwd(directory, static_cast<int>(sizeof directory)) == nullptr) {
        StrCopyN(directory, ".", sizeof directory);
    }
    DataPlaces shown{};
    Printable(directory, shown.directory, sizeof shown.directory);
    Printable(engine.appPath != nullptr ? engine.appPath->directory : ".", shown.base, sizeof shown.base);
    return shown;
}

}  // namespace

void ReportDataHeld(GameEngine& engine)
{
    const DataPlaces shown = ShownDataPlaces(engine);
    std::fprintf(stderr, "quorvex: another quorvex is running on the base directory %s (it holds %s); not started\n",
                 shown.base, shown.directory);
}

void ReportDataUnlockable(GameEngine& engine, int error)
{
    const DataPlaces shown = ShownDataPlaces(engine);
    // The errno value is given as std::strerror's text.
    std::fprintf(stderr,
                 "quorvex: %s cannot be locked (%s), so another quorvex on the base directory %s could "
                 "overwrite its high scores; not started\n",
                 shown.directory, std::strerror(error), shown.base);
}
