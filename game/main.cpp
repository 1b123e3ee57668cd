// Program entry: builds the engine, lets the command line turn the program into one of the
// two script tools or runs "StartUp.dat", and hands the frame loop to the game.
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/command_line.h"
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "game/core_state.h"
#include "game/game_input.h"
#include "game/install_managers.h"
#include "game/score_save_outcome.h"
#include "game/start_report.h"
#include "platform/host/host.h"
#include "platform/win32/files.h"
#include "platform/win32/windows.h"
#include "script/script_manager.h"

namespace {

// Filled by the switch handler; the parser never hands over more than kCommandWordMax.
char g_scriptFileName[kCommandWordMax + 1];

void OnCommandSwitch(char letter, const char* word)
{
    if (g_gameEngine == nullptr) {
        return;
    }
    if (letter == 'A') {
        g_gameEngine->startupSettings.launchMode = kLaunchViewCompiled;
        StrCopyN(g_scriptFileName, word, static_cast<int32_t>(sizeof g_scriptFileName));
    } else if (letter == 'T') {
        g_gameEngine->startupSettings.launchMode = kLaunchCompile;
        StrCopyN(g_scriptFileName, word, static_cast<int32_t>(sizeof g_scriptFileName));
    }
}

// The window's close ends the loop without the state tree leaving; the table the root state
// holds is saved here then, so that closing the window loses no scores.
void SaveScoresOnShutdown()
{
    if (g_coreState != nullptr) {
        g_coreState->SaveHighScoresIfUnwritten();
    }
}

constexpr const char kLogName[] = "SystemLog.txt";

}  // namespace

int main(int argc, char** argv)
{
    // A stop signal sent while the program starts ends the run at its first frame.
    host::CatchStopSignals();
    int informationExit = 0;
    if (HandleInformationOption(argc, argv, &informationExit)) {
        return informationExit;
    }
    // A bad setting ends the run here, before the log, the store or a compiled script is written.
    host::CheckSettings();
    // One process at a time writes the log (and the files beside it) of a directory.
    if (PlatformLockFileForProcess(kLogName) == kLockHeld) {
        ReportLogHeld(kLogName);
        return 1;
    }

    InstallManagers();
    static char commandLine[8192];
    const bool complete = BuildCommandLine(argc, argv, commandLine, sizeof commandLine);

    // Create the engine; an install run only sets up the base directory and ends.
    GameEngine* engine = new GameEngine(GetModuleHandleA(nullptr), true, "Velnor");
    if (IsInstallOption(argc, argv)) {
        const int installed = InstallBaseDirectory(*engine);
        engine->Shutdown();
        delete engine;
        return installed;
    }
    char startUpScript[32];
    StrCopyN(startUpScript, "StartUp.dat", static_cast<int32_t>(sizeof startUpScript));

    // Read the command line.
    if (!complete) {
        LogWarningLine("Some command-line arguments could not be read and were left out");
    }
    engine->startupSettings.launchMode = kLaunchGame;
    engine->ParseCommandLine(OnCommandSwitch, commandLine);

    // Register the script file types with their tools.
    engine->RegisterFileType("File Type", ".Quib", 1, "View", " -A \"%1\"");
    engine->RegisterFileType("File Type", ".Dat", 1, "Quorvex", " -T \"%1\"");

    // Add the data paths.
    engine->AddPath("Data\\System", kPathScripts, "Scripts");
    engine->AddPath("Data\\System", kPathParticles, "Particles");
    engine->AddPath("Data\\Graphics\\Textures", kPathTextures, "Textures");
    engine->AddPath("Data\\Sound", kPathSound, "Sound");
    engine->AddPath("Data\\Music", kPathMusic, "Music");

    // Run the requested tool, or the start-up script for a game.
    bool runGame = false;
    bool failed = false;  // a failed tool or start ends the program with a non-zero code
    bool errorAtStart = false;
    const uint32_t mode = engine->startupSettings.launchMode;
    if (g_messageManager != nullptr) {
        g_messageManager->ForgetProblems();
    }
    if (mode == kLaunchViewCompiled || mode == kLaunchCompile) {
        ScriptManager* scripts = engine->scriptManager;
        if (mode == kLaunchViewCompiled) {
            failed = scripts == nullptr || !scripts->ViewCompiledFile(g_scriptFileName);
        } else {
            failed = scripts == nullptr || !scripts->CompileFile(g_scriptFileName);
        }
        if (failed) {
            ReportFailedTool(mode == kLaunchViewCompiled ? 'A' : 'T', g_scriptFileName);
        }
    } else {
        engine->ChangeDirById(kPathScripts);
        // Games started from other directories share the base directory's data (the table,
        // the compiled scripts, "Graphics.cfg"): one game at a time writes them.
        if (PlatformLockFileForProcess(".") == kLockHeld) {
            ReportDataHeld(*engine);
            failed = true;
        } else {
            runGame = engine->RunScriptFile(startUpScript);
            // An error of the start-up script ends the run at its first frame: a failed start.
            errorAtStart = FirstLoggedError()[0] != '\0';
            if (!runGame) {
                ReportFailedStart(*engine, startUpScript, StartFailure::ScriptFailed);
                failed = true;
            }
        }
    }

    if (runGame) {
        // Save scores at shutdown and create the game's actions.
        engine->shutdownHook = SaveScoresOnShutdown;
        CreateGameActions();
        // Put the core state on top.
        CoreState* core = new (std::nothrow) CoreState;
        if (core != nullptr) {
            engine->SetTopState(core, false);
        } else {
            LogErrorLine("Game state cannot be allocated");
        }
        // Run the game until it ends.
        NoteReportPlaces(*engine);
        if (engine->Run() == kGraphicsNotStarted) {
            ReportFailedStart(*engine, startUpScript, StartFailure::GraphicsNotStarted);
            failed = true;
        } else if (errorAtStart) {
            ReportFailedStart(*engine, startUpScript, StartFailure::ErrorLogged);
            failed = true;
        } else if (FirstLoggedError()[0] != '\0') {
            // An error closed the log and ended the run: that is a failure, not a finished game.
            ReportRunEndedOnError(*engine);
            failed = true;
        }
        engine->Cleanup();
        // The table is written by then, by the root state's leave or the shutdown hook.
        if (ScoresUnsaved()) {
            ReportUnsavedScores(UnsavedScoresFile(), UnsavedScoresReason());
            failed = true;
        }
    } else {
        // Nothing to run: shut the engine down from the application directory.
        engine->ChangeDirById(kPathApp);
        engine->Shutdown();
    }

    // Free the engine; any failure gives a non-zero exit code.
    delete engine;
    return failed ? 1 : 0;
}
