#pragma once
// What the program says on the terminal: its usage and version, and one line for a start
// or a tool that failed (the log holds the details; this says where to look).
#include <cstddef>

class GameEngine;

// "--help" or "--version" as the only argument: prints and gives true with the exit code. A
// switch letter such as "-h" is the command line's, which ignores the letters it does not know.
bool HandleInformationOption(int argc, char** argv, int* exitCode);

// A start-up directory whose path is longer than the engine's paths hold (or that cannot be
// read) cannot be returned to after a data path, and one whose data directory below it
// (dataDirectory, relative, with either separator) would be longer cannot record that path:
// prints why and gives true. Checked before anything is written, for the game, the tools and
// "--install" alike.
bool ReportUnusableStartDirectory(const char* dataDirectory);

// Arguments that cannot be handed to the command line (one holding a double quote, or more
// than a line of lineSize holds): names the first such argument.
void ReportUnpassableArguments(int argc, char** argv, size_t lineSize);

// "--install" as the only argument: records the working directory as the base directory
// (the store's "Path"), as an installer does, and gives true with the exit code.
bool IsInstallOption(int argc, char** argv);
int InstallBaseDirectory(GameEngine& engine);

// Notes where the base directory, the scripts and the log are, for a report made after the
// engine's shutdown has freed its paths (a run that ended on an error).
void NoteReportPlaces(GameEngine& engine);

// A start whose script is missing, failed, or never started the graphics.
enum class StartFailure {
    ScriptFailed,
    GraphicsNotStarted,
    ErrorLogged  // the start-up script logged an error, which ended the run at its first frame
};
void ReportFailedStart(GameEngine& engine, const char* script, StartFailure failure);

// A game that started and then ended on an error: names the error and the log.
void ReportRunEndedOnError(GameEngine& engine);

// Scores entered in this run that the table's file could not take: which file, and why.
void ReportUnsavedScores(const char* file, const char* why);

// A script tool (-T or -A) that failed. The log's problems are forgotten before the tool or
// the start-up script runs, so the first one after is the cause named.
void ReportFailedTool(char letter, const char* fileName);

// Another running instance holds the log of this directory.
void ReportLogHeld(const char* logName);
// Another running instance, started elsewhere, holds the data of the same base directory.
void ReportDataHeld(GameEngine& engine);
// The base directory's data cannot be locked against another instance (error: the errno).
void ReportDataUnlockable(GameEngine& engine, int error);
