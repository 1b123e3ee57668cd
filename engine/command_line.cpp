/*
 * Parses a one-string command line into switch letters and their words, and builds such a string
 * from argv. ParseCommandSwitches skips the program name, then scans for '/' or '-' outside
 * quotes. It upper-cases the next character as the letter and reads the following word, quoted or
 * blank-delimited, into a bounded buffer that goes to the target. BuildCommandLine quotes every
 * argument except switches, so that paths and other words cannot start a switch.
 */
#include "engine/command_line.h"

#include <cctype>
#include <cstring>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Skips a quoted stretch starting at the opening quote; returns the position after the
// closing quote, or the end of the line.
const char* SkipQuoted(const char* p)
{
    ++p;
    while (*p != '\0' && *p != '"') {
        ++p;
    }
    // An unterminated quote stops at the terminator, so the caller sees '\0' and ends its scan.
    return *p == '"' ? p + 1 : p;
}

}  // namespace

int ParseCommandSwitches(CommandSwitchHandler handler, const char* commandLine)
{
    if (handler == nullptr) {
        return 0;
    }
    HandlerSwitchTarget target(handler);
    return ParseCommandSwitches(target, commandLine);
}

int ParseCommandSwitches(CommandSwitchTarget& target, const char* commandLine)
{
    if (commandLine == nullptr) {
        return 0;
    }
    int cut = 0;
    const char* p = commandLine;

    // The program name.
    if (*p == '"') {
        // A quoted program name may hold blanks or dashes; skipping it whole keeps them from
        // starting a switch.
        p = SkipQuoted(p);
    } else {
        while (*p != '\0' && !IsBlank(*p)) {
            ++p;
        }
        if (*p != '\0') {
            ++p;
        }
    }

    for (;;) {
        // Everything between switches is skipped, bare words included. In prog a.dat -l "my file",
        // a.dat is passed over and the letter L gets the word my file.
        while (*p != '\0' && *p != '/' && *p != '-') {
            p = (*p == '"') ? SkipQuoted(p) : p + 1;
        }
        if (*p == '\0') {
            return cut;
        }
        ++p;
        // A trailing lone '/' or '-' has no letter and ends parsing.
        if (*p == '\0') {
            return cut;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        ++p;
        while (IsBlank(*p)) {
            ++p;
        }
        if (*p == '\0') {
            return cut;  // a switch without a word is not reported
        }

        // A word is cut at kCommandWordMax characters; the search for the next switch goes on
        // from the first character left out (inside a quoted word, after its closing quote).
        char word[kCommandWordMax + 1];
        size_t length = 0;
        if (*p == '"') {
            ++p;
            bool longer = false;
            while (*p != '\0' && *p != '"') {
                // Characters past the limit are still consumed, so the scan resumes after the
                // closing quote rather than inside the word.
                if (length < kCommandWordMax) {
                    word[length++] = *p;
                } else {
                    longer = true;
                }
                ++p;
            }
            cut += longer ? 1 : 0;
            if (*p == '"') {
                ++p;
            }
        } else {
            while (*p != '\0' && !IsBlank(*p) && length < kCommandWordMax) {
                word[length++] = *p;
                ++p;
            }
            // The word is cut when the limit stopped the loop before a blank or the end. The scan
            // then resumes on the rest: a 300-character word gives 255 characters here, and its
            // last 45 are searched for switches.
            cut += (*p != '\0' && !IsBlank(*p)) ? 1 : 0;
        }
        word[length] = '\0';
        target.OnSwitch(letter, word);
    }
}

namespace {

bool IsSwitchArgument(const char* arg)
{
    // Any dash-led argument counts ("-l", "-level"); a '/' counts only with exactly one letter
    // after it, so "/tmp" does not.
    if (arg[0] == '-') {
        return true;
    }
    // "/a" alone is a switch letter; a longer word starting with '/' is a path.
    return arg[0] == '/' && arg[1] != '\0' && arg[2] == '\0';
}

bool Append(char* out, size_t outSize, size_t* used, const char* text, size_t length)
{
    // Needs room for the text plus the terminator; on failure nothing is written, and out stays
    // terminated at *used.
    if (*used + length + 1 > outSize) {
        return false;
    }
    std::memcpy(out + *used, text, length);
    *used += length;
    out[*used] = '\0';
    return true;
}

}  // namespace

bool BuildCommandLine(int argc, const char* const* argv, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return false;
    }
    out[0] = '\0';
    size_t used = 0;
    bool complete = true;
    // A missing program name, or one holding a quote that would break the surrounding quotes, is
    // replaced by the fixed name.
    const char* program = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "quorvex";
    if (std::strchr(program, '"') != nullptr) {
        program = "quorvex";
    }
    if (!Append(out, outSize, &used, "\"", 1) || !Append(out, outSize, &used, program, std::strlen(program)) ||
        !Append(out, outSize, &used, "\"", 1)) {
        out[0] = '\0';
        return false;
    }
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i];
        // A null or quote-holding argument is dropped, but the rest are still written; only the
        // result becomes false.
        if (arg == nullptr || std::strchr(arg, '"') != nullptr) {
            complete = false;
            continue;
        }
        // mark lets a partly written argument be rolled back, so out ends at the last whole
        // argument.
        const size_t mark = used;
        bool fits = Append(out, outSize, &used, " ", 1);
        if (IsSwitchArgument(arg)) {
            fits = fits && Append(out, outSize, &used, arg, std::strlen(arg));
        } else {
            fits = fits && Append(out, outSize, &used, "\"", 1) && Append(out, outSize, &used, arg, std::strlen(arg)) &&
                   Append(out, outSize, &used, "\"", 1);
        }
        if (!fits) {
            used = mark;
            out[used] = '\0';
            return false;
        }
    }
    return complete;
}
