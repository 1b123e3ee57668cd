#pragma once
// The command-line switch grammar: "/x word" or "-x word" after the program name.
#include <cstddef>

// Called once per switch with the upper-cased letter and its word.
typedef void (*CommandSwitchHandler)(char letter, const char* word);

// The same with the receiver's own state.
class CommandSwitchTarget {
public:
    virtual void OnSwitch(char letter, const char* word) = 0;

protected:
    ~CommandSwitchTarget() = default;
};

// A handler function as a target.
class HandlerSwitchTarget : public CommandSwitchTarget {
public:
    explicit HandlerSwitchTarget(CommandSwitchHandler handler) : handler_(handler) {}
    void OnSwitch(char letter, const char* word) override { handler_(letter, word); }

private:
    CommandSwitchHandler handler_;
};

// Longest word handed to a handler (the handler's buffer holds this many plus the terminator).
constexpr size_t kCommandWordMax = 255;

// Splits a whole command line (program name first) into switches and calls the handler for
// each. A word in double quotes runs to the closing quote, blanks included, and reaches the
// handler without its quotes; quoted text never starts a switch. A word longer than
// kCommandWordMax reaches the handler cut to that length, and the search for switches goes on
// from its first character left out (after the closing quote of a quoted word). Returns the
// number of words cut so that the caller can say so.
int ParseCommandSwitches(CommandSwitchTarget& target, const char* commandLine);
int ParseCommandSwitches(CommandSwitchHandler handler, const char* commandLine);

// Rebuilds the one-string command line the grammar expects from a process's arguments:
// the program name in quotes, then each argument after a blank. Switches ("-x...", "/x")
// go in as they are; every other argument is quoted so that a path such as "/tmp/a b.Dat"
// stays one word and never reads as a switch. Arguments holding a double quote cannot be
// written and are left out. False when something was left out or the line did not fit: the
// caller must not run what the arguments asked for without them.
bool BuildCommandLine(int argc, const char* const* argv, char* out, size_t outSize);
