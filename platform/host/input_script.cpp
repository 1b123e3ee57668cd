#include "platform/host/input_script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host_settings.h"
#include "platform/host/key_names.h"
#include "platform/types/dik_codes.h"

namespace host {

namespace {

constexpr int kMaxMouseStep = 100000;
constexpr int kMaxWheelNotches = 1000;
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits off the next blank-separated word; null at the end of the line.
char* NextWord(char** cursor)
{
    char* p = *cursor;
    while (IsBlank(*p))
        ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p != '\0' && !IsBlank(*p))
        ++p;
    if (*p != '\0') *p++ = '\0';
    *cursor = p;
    return word;
}

bool SameWord(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

}  // namespace

void InputScript::Add(int64_t frame, ScriptAction action, int a, int b)
{
    events_.push_back(ScriptEvent{frame, action, a, b});
}

// One character a frame. The keyboard judges shift by the previous frame, and a key must
// be seen up between two presses, so shift goes down a frame ahead and a frame is left
// free where a key repeats or shift must come up.
bool InputScript::AddType(int64_t frame, const char* text, int lineNumber, char* error, size_t errorSize)
{
    int64_t t = frame;
    int previousKey = -1;
    bool previousShifted = false;
    bool shiftHeld = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        int code = 0;
        bool shifted = false;
        if (!KeyForCharacter(*p, &code, &shifted)) {
            std::snprintf(error, errorSize, "line %d: no key types the character 0x%02X", lineNumber, *p);
            return false;
        }
        if (previousKey >= 0) {
            t += 1;
            if (code == previousKey) t += 1;
            if (previousShifted && !shifted) t += 1;
        }
        if (shiftHeld && !shifted) {
            Add(t - 1, ScriptAction::KeyUp, DIK_LSHIFT);
            shiftHeld = false;
        }
        if (shifted && !shiftHeld) {
            if (previousKey < 0) {
                Add(t, ScriptAction::KeyDown, DIK_LSHIFT);
                t += 1;
            } else {
                Add(t - 1, ScriptAction::KeyDown, DIK_LSHIFT);
            }
            shiftHeld = true;
        }
        Add(t, ScriptAction::KeyDown, code);
        Add(t + 1, ScriptAction::KeyUp, code);
        previousKey = code;
        previousShifted = shifted;
    }
    if (shiftHeld) Add(t + 1, ScriptAction::KeyUp, DIK_LSHIFT);
    if (t > kMaxFrame) {
        std::snprintf(error, errorSize, "line %d: the text runs past the last frame", lineNumber);
        return false;
    }
    return true;
}

bool InputScript::ParseLine(char* line, int lineNumber, char* error, size_t errorSize)
{
    if (char* comment = std::strchr(line, '#')) *comment = '\0';
    char* cursor = line;
    char* frameWord = NextWord(&cursor);
    if (frameWord == nullptr) return true;  // blank or comment only

    int64_t frame = 0;
    if (!ParseWholeNumber(frameWord, 1, kMaxFrame, &frame)) {
        std::snprintf(error, errorSize, "line %d: \"%s\" is not a frame number (1 to %lld)", lineNumber, frameWord,
                      static_cast<long long>(kMaxFrame));
        return false;
    }
    char* verb = NextWord(&cursor);
    if (verb == nullptr) {
        std::snprintf(error, errorSize, "line %d: an event is missing after the frame number", lineNumber);
        return false;
    }

    if (SameWord(verb, "type")) {
        // The rest of the line, blanks inside kept, blanks around dropped.
        while (IsBlank(*cursor))
            ++cursor;
        std::string text = cursor;
        while (!text.empty() && IsBlank(text.back()))
            text.pop_back();
        if (text.empty()) {
            std::snprintf(error, errorSize, "line %d: type needs a text", lineNumber);
            return false;
        }
        return AddType(frame, text.c_str(), lineNumber, error, errorSize);
    }

    char* args[3] = {nullptr, nullptr, nullptr};
    int argCount = 0;
    while (char* word = NextWord(&cursor)) {
        if (argCount == 3) {
            std::snprintf(error, errorSize, "line %d: too many words after \"%s\"", lineNumber, verb);
            return false;
        }
        args[argCount++] = word;
    }
    auto expect = [&](int count, const char* usage) {
        if (argCount == count) return true;
        std::snprintf(error, errorSize, "line %d: expected \"%s\"", lineNumber, usage);
        return false;
    };

    if (SameWord(verb, "press") || SameWord(verb, "down") || SameWord(verb, "up")) {
        if (!expect(1, "FRAME press|down|up KEY")) return false;
        const int code = KeyCodeFromName(args[0]);
        if (code < 0) {
            std::snprintf(error, errorSize, "line %d: unknown key \"%s\"", lineNumber, args[0]);
            return false;
        }
        if (SameWord(verb, "press")) {
            Add(frame, ScriptAction::KeyDown, code);
            Add(frame + 1, ScriptAction::KeyUp, code);
        } else {
            Add(frame, SameWord(verb, "down") ? ScriptAction::KeyDown : ScriptAction::KeyUp, code);
        }
        return true;
    }
    if (SameWord(verb, "mouse")) {
        if (!expect(2, "FRAME mouse DX DY  or  FRAME mouse wheel N")) return false;
        int64_t second = 0;
        if (SameWord(args[0], "wheel")) {
            if (!ParseWholeNumber(args[1], -kMaxWheelNotches, kMaxWheelNotches, &second)) {
                std::snprintf(error, errorSize, "line %d: \"%s\" is not a wheel step", lineNumber, args[1]);
                return false;
            }
            Add(frame, ScriptAction::Wheel, static_cast<int>(second));
            return true;
        }
        int64_t first = 0;
        if (!ParseWholeNumber(args[0], -kMaxMouseStep, kMaxMouseStep, &first) ||
            !ParseWholeNumber(args[1], -kMaxMouseStep, kMaxMouseStep, &second)) {
            std::snprintf(error, errorSize, "line %d: mouse motion must be two whole numbers", lineNumber);
            return false;
        }
        Add(frame, ScriptAction::MouseMove, static_cast<int>(first), static_cast<int>(second));
        return true;
    }
    if (SameWord(verb, "button")) {
        if (!expect(2, "FRAME button 0|1|2 down|up")) return false;
        int64_t button = 0;
        if (!ParseWholeNumber(args[0], 0, 2, &button)) {
            std::snprintf(error, errorSize, "line %d: button must be 0, 1 or 2", lineNumber);
            return false;
        }
        if (!SameWord(args[1], "down") && !SameWord(args[1], "up")) {
            std::snprintf(error, errorSize, "line %d: button state must be down or up", lineNumber);
            return false;
        }
        Add(frame, SameWord(args[1], "down") ? ScriptAction::ButtonDown : ScriptAction::ButtonUp,
            static_cast<int>(button));
        return true;
    }
    if (SameWord(verb, "focus")) {
        if (!expect(1, "FRAME focus in|out")) return false;
        if (!SameWord(args[0], "in") && !SameWord(args[0], "out")) {
            std::snprintf(error, errorSize, "line %d: focus must be in or out", lineNumber);
            return false;
        }
        Add(frame, SameWord(args[0], "in") ? ScriptAction::FocusIn : ScriptAction::FocusOut);
        return true;
    }
    if (SameWord(verb, "lose-device")) {
        if (!expect(0, "FRAME lose-device")) return false;
        Add(frame, ScriptAction::LoseDevice);
        return true;
    }
    if (SameWord(verb, "close")) {
        if (!expect(0, "FRAME close")) return false;
        Add(frame, ScriptAction::Close);
        return true;
    }
    std::snprintf(error, errorSize, "line %d: unknown event \"%s\"", lineNumber, verb);
    return false;
}

bool InputScript::Parse(const char* text, size_t length, char* error, size_t errorSize)
{
    events_.clear();
    std::string line;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            ++end;
        ++lineNumber;
        line.assign(text + start, end - start);
        if (line.find('\0') != std::string::npos) {
            std::snprintf(error, errorSize, "line %d: a NUL byte in the script", lineNumber);
            events_.clear();
            return false;
        }
        if (!ParseLine(line.data(), lineNumber, error, errorSize)) {
            events_.clear();
            return false;
        }
        if (end >= length) break;
        start = end + 1;
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool InputScript::Load(const char* path, char* error, size_t errorSize)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::snprintf(error, errorSize, "cannot open the input script \"%s\"", path);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
        if (text.size() > kMaxScriptBytes) {
            std::fclose(file);
            std::snprintf(error, errorSize, "the input script \"%s\" is larger than 16 MB", path);
            return false;
        }
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) {
        std::snprintf(error, errorSize, "cannot read the input script \"%s\"", path);
        return false;
    }
    char lineError[256];
    if (!Parse(text.data(), text.size(), lineError, sizeof(lineError))) {
        std::snprintf(error, errorSize, "%s: %s", path, lineError);
        return false;
    }
    return true;
}

}  // namespace host
