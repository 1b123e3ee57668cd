#pragma once
// What the program says on the terminal: its usage and version, and one line for a start
// or a tool that failed (the log holds the details; this says where to look).
class GameEngine;

// "--help", "-h", "--version" as the only argument: prints and gives true with the exit code.
bool HandleInformationOption(int argc, char** argv, int* exitCode);

// "--install" as the only argument: records the working directory as the base directory
// (the store's "Path"), as an installer does, and gives true with the exit code.
bool IsInstallOption(int argc, char** argv);
int InstallBaseDirectory(GameEngine& engine);

// A start whose script is missing, failed, or never started the graphics.
enum class StartFailure {
    ScriptFailed,
    GraphicsNotStarted,
    ErrorLogged  // the game ran until an error closed the log
};
void ReportFailedStart(GameEngine& engine, const char* script, StartFailure failure);

// A script tool (-T or -A) that failed. The log's problems are forgotten before the tool or
// the start-up script runs, so the first one after is the cause named.
void ReportFailedTool(char letter, const char* fileName);

// Another running instance holds the log of this directory.
void ReportLogHeld(const char* logName);
