// Program entry: builds the engine, lets the command line turn the program into one of the
// two script tools or runs "StartUp.dat", and hands the frame loop to the game.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "engine/command_line.h"
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "game/core_state.h"
#include "game/game_input.h"
#include "game/install_managers.h"
#include "game/manager_lookups.h"
#include "game/score_save_outcome.h"
#include "game/start_report.h"
#include "platform/d3d8/raster/raster_settings.h"
#include "platform/host/host.h"
#include "platform/win32/files.h"
#include "platform/win32/windows.h"
#include "script/script_manager.h"
#include "script/served_compiled.h"

namespace {

// The switches of one command line: the launch they ask the engine for, and the file a script
// tool reads.
class LaunchSwitches : public CommandSwitchTarget {
public:
    explicit LaunchSwitches(GameEngine& engine) : engine_(engine) {}

    void OnSwitch(char letter, const char* word) override
    {
        if (letter == 'A') {
            engine_.startupSettings.launchMode = kLaunchViewCompiled;
            StrCopyN(scriptFileName, word, static_cast<int32_t>(sizeof scriptFileName));
        } else if (letter == 'T') {
            engine_.startupSettings.launchMode = kLaunchCompile;
            StrCopyN(scriptFileName, word, static_cast<int32_t>(sizeof scriptFileName));
        }
    }

    // The parser never hands over more than kCommandWordMax.
    char scriptFileName[kCommandWordMax + 1] = {};

private:
    GameEngine& engine_;
};

// The window's close ends the loop without the state tree leaving; the table the root state
// holds is saved here then, so that closing the window loses no scores.
void SaveScoresOnShutdown()
{
    if (g_coreState != nullptr) {
        g_coreState->SaveHighScoresIfUnwritten();
    }
}

constexpr const char kLogName[] = "SystemLog.txt";
constexpr const char kStartUpScript[] = "StartUp.dat";
// The rebuilt command line; arguments that do not fit in it end the program.
constexpr size_t kCommandLineSize = 8192;

// The data directories below the base directory, by the ids and names the loaders use.
struct DataPath {
    const char* relative;
    uint32_t id;
    const char* name;
};
constexpr DataPath kDataPaths[] = {
    {"Data\\System", kPathScripts, "Scripts"},
    {"Data\\System", kPathParticles, "Particles"},
    {"Data\\Graphics\\Textures", kPathTextures, "Textures"},
    {"Data\\Sound", kPathSound, "Sound"},
    {"Data\\Music", kPathMusic, "Music"},
};

// The longest: a start-up directory that cannot hold it is refused before anything is written.
const char* DeepestDataPath()
{
    const char* deepest = kDataPaths[0].relative;
    for (const DataPath& path : kDataPaths) {
        if (std::strlen(path.relative) > std::strlen(deepest)) {
            deepest = path.relative;
        }
    }
    return deepest;
}

// The runs that end before the log is opened: "--help" and "--version", a start-up directory
// the engine's paths cannot hold, arguments that cannot be passed on, a bad setting, and a log
// another instance holds. True with the exit code when the run ends here.
bool EndsBeforeStart(int argc, char** argv, bool argumentsComplete, int* exitCode)
{
    if (HandleInformationOption(argc, argv, exitCode)) {
        return true;
    }
    if (ReportUnusableStartDirectory(DeepestDataPath())) {
        *exitCode = 1;
        return true;
    }
    // Without all its arguments a request for a tool would run the game instead.
    if (!argumentsComplete) {
        ReportUnpassableArguments(argc, argv, kCommandLineSize);
        *exitCode = 1;
        return true;
    }
    // A bad setting ends the run here, before the log, the store or a compiled script is written.
    host::CheckSettings();
    raster::CheckRasterSettings();
    // One process at a time writes the log (and the files beside it) of a directory.
    if (PlatformLockFileForProcess(kLogName) == kLockHeld) {
        ReportLogHeld(kLogName);
        *exitCode = 1;
        return true;
    }
    return false;
}

void ReadCommandLine(GameEngine& engine, LaunchSwitches& switches, const char* commandLine)
{
    engine.startupSettings.launchMode = kLaunchGame;
    engine.ParseCommandLine(switches, commandLine);
}

// Opening a script file from the desktop runs the tool that reads it.
void RegisterScriptFileTypes(GameEngine& engine)
{
    engine.RegisterFileType("File Type", ".Quib", 1, "View", " -A \"%1\"");
    engine.RegisterFileType("File Type", ".Dat", 1, "Quorvex", " -T \"%1\"");
}

void AddDataPaths(GameEngine& engine)
{
    for (const DataPath& path : kDataPaths) {
        engine.AddPath(path.relative, path.id, path.name);
    }
}

// The launch's outcome: a game ready to run, or an end already reached.
struct Launch {
    bool runGame = false;
    bool failed = false;        // a failed tool or start ends the program with a non-zero code
    bool errorAtStart = false;  // the start-up script logged an error
};

// A failed start is reported, and its compiled scripts are taken out of the way (the log
// says how) so that the next start compiles their texts.
void FailStart(GameEngine& engine, StartFailure failure)
{
    ReportFailedStart(engine, kStartUpScript, failure);
    SetAsideCompiledScriptsOfFailedStart();
}

Launch RunScriptTool(GameEngine& engine, uint32_t mode, const char* scriptFileName)
{
    Launch launch;
    ScriptManager* scripts = engine.scriptManager;
    if (mode == kLaunchViewCompiled) {
        launch.failed = scripts == nullptr || !scripts->ViewCompiledFile(scriptFileName);
    } else {
        launch.failed = scripts == nullptr || !scripts->CompileFile(scriptFileName);
    }
    if (launch.failed) {
        ReportFailedTool(mode == kLaunchViewCompiled ? 'A' : 'T', scriptFileName);
    }
    return launch;
}

Launch StartGame(GameEngine& engine)
{
    Launch launch;
    engine.ChangeDirById(kPathScripts);
    // Games started from other directories share the base directory's data (the table, the
    // compiled scripts, "Graphics.cfg"): one game at a time writes them.
    // A lock that cannot be taken guards nothing: such a start is refused like a held one.
    const PlatformLockResult lock = PlatformLockFileForProcess(".");
    if (lock != kLockTaken) {
        if (lock == kLockHeld) {
            ReportDataHeld(engine);
        } else {
            ReportDataUnlockable(engine, errno);
        }
        launch.failed = true;
        return launch;
    }
    launch.runGame = engine.RunScriptFile(kStartUpScript);
    // An error of the start-up script ends the run at its first frame: a failed start.
    launch.errorAtStart = FirstLoggedError()[0] != '\0';
    if (!launch.runGame) {
        FailStart(engine, StartFailure::ScriptFailed);
        launch.failed = true;
    }
    return launch;
}

Launch LaunchRequested(GameEngine& engine, const LaunchSwitches& switches)
{
    const uint32_t mode = engine.startupSettings.launchMode;
    // The first problem logged after this point is the one a failure report names.
    if (MessageManager* log = GameLog()) {
        log->ForgetProblems();
    }
    if (mode == kLaunchViewCompiled || mode == kLaunchCompile) {
        return RunScriptTool(engine, mode, switches.scriptFileName);
    }
    return StartGame(engine);
}

// The game from its first frame to the engine's cleanup; true when the run failed.
bool RunGame(GameEngine& engine, bool errorAtStart)
{
    engine.shutdownHook = SaveScoresOnShutdown;
    CreateGameActions();
    CoreState* core = new (std::nothrow) CoreState;
    if (core != nullptr) {
        engine.SetTopState(core, false);
    } else {
        LogErrorLine("Game state cannot be allocated");
    }
    NoteReportPlaces(engine);
    bool failed = false;
    if (engine.Run() == kGraphicsNotStarted) {
        FailStart(engine, StartFailure::GraphicsNotStarted);
        failed = true;
    } else if (errorAtStart) {
        FailStart(engine, StartFailure::ErrorLogged);
        failed = true;
    } else if (FirstLoggedError()[0] != '\0') {
        // An error closed the log and ended the run: that is a failure, not a finished game.
        ReportRunEndedOnError(engine);
        failed = true;
    }
    engine.Cleanup();
    // The table is written by then, by the root state's leave or the shutdown hook.
    if (ScoresUnsaved()) {
        ReportUnsavedScores(UnsavedScoresFile(), UnsavedScoresReason());
        failed = true;
    }
    return failed;
}

// With no game to run, the engine goes down from the base directory, wherever the tool or a
// failed start left the working directory.
void ShutDownWithoutGame(GameEngine& engine)
{
    engine.ChangeDirById(kPathApp);
    engine.Shutdown();
}

}  // namespace

int main(int argc, char** argv)
{
    // A stop signal sent while the program starts ends the run at its first frame.
    host::CatchStopSignals();
    static char commandLine[kCommandLineSize];
    const bool complete = BuildCommandLine(argc, argv, commandLine, sizeof commandLine);
    int exitCode = 0;
    if (EndsBeforeStart(argc, argv, complete, &exitCode)) {
        return exitCode;
    }

    InstallManagers();

    const std::unique_ptr<GameEngine> engine(new GameEngine(GetModuleHandleA(nullptr), true, "Velnor"));
    // An install run only sets up the base directory.
    if (IsInstallOption(argc, argv)) {
        const int installed = InstallBaseDirectory(*engine);
        engine->Shutdown();
        return installed;
    }
    LaunchSwitches switches(*engine);
    ReadCommandLine(*engine, switches, commandLine);
    RegisterScriptFileTypes(*engine);
    AddDataPaths(*engine);

    const Launch launch = LaunchRequested(*engine, switches);
    bool failed = launch.failed;
    if (launch.runGame) {
        failed = RunGame(*engine, launch.errorAtStart) || failed;
    } else {
        ShutDownWithoutGame(*engine);
    }
    return failed ? 1 : 0;
}
