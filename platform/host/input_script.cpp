/*
 * Reads an input script into a list of frame-stamped events. Parse splits the text into lines and
 * hands a writable copy of each to ParseLine, which strips the comment, reads the frame and verb,
 * and dispatches either to the type path or through AddEvent to one handler per verb. Every
 * handler appends through Add, which stops at kMaxEvents by raising tooManyEvents_. Once every
 * line succeeds, the events are stably sorted by frame. Load reads a file, passes its text to
 * Parse and puts the path in front of any error.
 */
#include "platform/host/input_script.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host_settings.h"
#include "platform/host/key_names.h"
#include "platform/types/dik_codes.h"

namespace host {

namespace {

// These bound one mouse step and one wheel event; ParseWholeNumber rejects anything outside them,
// which also keeps the int casts below exact.
constexpr int kMaxMouseStep = 100000;
constexpr int kMaxWheelNotches = 1000;
// Load stops reading once the text passes this size.
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

bool IsBlank(char c)
{
    // '\r' counts as a blank, so lines ending in CRLF split cleanly.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits off the next blank-separated word; null at the end of the line.
char* NextWord(char** cursor)
{
    // A NUL is written after the word, so the line must be writable; the cursor then points just
    // past the word, or at the terminator.
    char* p = *cursor;
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p != '\0' && !IsBlank(*p)) {
        ++p;
    }
    // At the end of the line the cursor stays on the terminator instead of stepping past it.
    if (*p != '\0') {
        *p++ = '\0';
    }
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
    // Past the cap, events are dropped and only the flag is set; Parse checks the flag after each
    // line and fails.
    if (events_.size() >= kMaxEvents) {
        tooManyEvents_ = true;
        return;
    }
    events_.push_back(ScriptEvent{frame, action, a, b});
}

// One character a frame. The keyboard judges shift by the previous frame, and a key must
// be seen up between two presses, so shift goes down a frame ahead and a frame is left
// free where a key repeats or shift must come up.
bool InputScript::AddType(int64_t frame, const char* text, int lineNumber, char* error, size_t errorSize)
{
    // t is the frame of the current character's key down, and a previousKey of -1 marks the first
    // character.
    int64_t t = frame;
    int previousKey = -1;
    bool previousShifted = false;
    bool shiftHeld = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0' && !tooManyEvents_; ++p) {
        int code = 0;
        bool shifted = false;
        if (!KeyForCharacter(*p, &code, &shifted)) {
            std::snprintf(error, errorSize, "line %d: no key types the character 0x%02X", lineNumber, *p);
            return false;
        }
        // A trace for "Aa" at frame 10: shift goes down at 10, A goes down at 11 and up at 12;
        // then a is the same key and unshifted, so t goes 12, 13, 14, shift comes up at 13, and a
        // goes down at 14 and up at 15.
        if (previousKey >= 0) {
            t += 1;
            if (code == previousKey) {
                t += 1;
            }
            if (previousShifted && !shifted) {
                t += 1;
            }
        }
        if (shiftHeld && !shifted) {
            Add(t - 1, ScriptAction::KeyUp, DIK_LSHIFT);
            shiftHeld = false;
        }
        if (shifted && !shiftHeld) {
            // On the first character there is no earlier frame to put shift in, so shift takes
            // frame t and the key moves one frame later.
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
    // Shift comes up on the same frame as the last key's up.
    if (shiftHeld) {
        Add(t + 1, ScriptAction::KeyUp, DIK_LSHIFT);
    }
    // Only the last character's frame is checked; each character after the first adds one to three
    // frames.
    if (t > kMaxFrame) {
        std::snprintf(error, errorSize, "line %d: the text runs past the last frame", lineNumber);
        return false;
    }
    return true;
}

// One event line split into words: the frame, the verb and its arguments, and where an error
// about the line goes.
struct InputScript::EventLine {
    static constexpr int kMaxArgs = 3;  // words kept after the verb; none takes more than two

    int lineNumber = 0;
    int64_t frame = 0;
    const char* verb = nullptr;
    char* args[kMaxArgs] = {nullptr, nullptr, nullptr};
    int argCount = 0;
    char* error = nullptr;
    size_t errorSize = 0;

    // The error, after the line's number; false, for the caller to return.
    bool Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        // With no room at all nothing is written; if the prefix fills the buffer, the message is
        // left out, and snprintf has already ended the buffer with a NUL.
        if (errorSize == 0) {
            return false;
        }
        const int prefix = std::snprintf(error, errorSize, "line %d: ", lineNumber);
        if (prefix < 0 || static_cast<size_t>(prefix) >= errorSize) {
            return false;
        }
        va_list list;
        va_start(list, format);
        std::vsnprintf(error + prefix, errorSize - static_cast<size_t>(prefix), format, list);
        va_end(list);
        return false;
    }
    // True where the verb has count arguments; else its usage is the error.
    bool Expect(int count, const char* usage) const { return argCount == count || Fail("expected \"%s\"", usage); }
};

bool InputScript::ParseLine(char* line, int lineNumber, char* error, size_t errorSize)
{
    // Everything from the first '#' is dropped before words are split, type text included.
    if (char* comment = std::strchr(line, '#')) {
        *comment = '\0';
    }
    char* cursor = line;
    char* frameWord = NextWord(&cursor);
    if (frameWord == nullptr) {
        return true;  // blank or comment only
    }

    EventLine event;
    event.lineNumber = lineNumber;
    event.error = error;
    event.errorSize = errorSize;
    // Frame 0 and anything above kMaxFrame are refused.
    if (!ParseWholeNumber(frameWord, 1, kMaxFrame, &event.frame)) {
        return event.Fail("\"%s\" is not a frame number (1 to %lld)", frameWord, static_cast<long long>(kMaxFrame));
    }
    event.verb = NextWord(&cursor);
    if (event.verb == nullptr) {
        return event.Fail("an event is missing after the frame number");
    }
    // type takes the rest of the line as one text before it is split, so blanks inside the text
    // survive.
    if (SameWord(event.verb, "type")) {
        return AddTypeEvent(event, cursor);
    }

    while (char* word = NextWord(&cursor)) {
        // Up to three words are kept, so one surplus word still reaches Expect as a wrong count;
        // only a fourth word fails here.
        if (event.argCount == EventLine::kMaxArgs) {
            return event.Fail("too many words after \"%s\"", event.verb);
        }
        event.args[event.argCount++] = word;
    }
    return AddEvent(event);
}

bool InputScript::AddTypeEvent(const EventLine& event, char* text)
{
    // The rest of the line, blanks inside kept, blanks around dropped (in place: the line is
    // the caller's copy).
    while (IsBlank(*text)) {
        ++text;
    }
    // Trailing blanks are cut by writing NULs, which is why text is a non-const pointer into the
    // line.
    size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1])) {
        text[--length] = '\0';
    }
    if (length == 0) {
        return event.Fail("type needs a text");
    }
    return AddType(event.frame, text, event.lineNumber, event.error, event.errorSize);
}

bool InputScript::AddEvent(const EventLine& event)
{
    const char* verb = event.verb;
    // Each verb handler checks its own argument count through Expect; a verb with no match falls
    // through to the error at the end.
    if (SameWord(verb, "press") || SameWord(verb, "down") || SameWord(verb, "up")) {
        return AddKeyEvent(event);
    }
    if (SameWord(verb, "mouse")) {
        return AddMouseEvent(event);
    }
    if (SameWord(verb, "button")) {
        return AddButtonEvent(event);
    }
    if (SameWord(verb, "focus")) {
        if (!event.Expect(1, "FRAME focus in|out")) {
            return false;
        }
        if (!SameWord(event.args[0], "in") && !SameWord(event.args[0], "out")) {
            return event.Fail("focus must be in or out");
        }
        Add(event.frame, SameWord(event.args[0], "in") ? ScriptAction::FocusIn : ScriptAction::FocusOut);
        return true;
    }
    if (SameWord(verb, "lose-device")) {
        if (!event.Expect(0, "FRAME lose-device")) {
            return false;
        }
        Add(event.frame, ScriptAction::LoseDevice);
        return true;
    }
    if (SameWord(verb, "close")) {
        if (!event.Expect(0, "FRAME close")) {
            return false;
        }
        Add(event.frame, ScriptAction::Close);
        return true;
    }
    return event.Fail("unknown event \"%s\"", verb);
}

bool InputScript::AddKeyEvent(const EventLine& event)
{
    if (!event.Expect(1, "FRAME press|down|up KEY")) {
        return false;
    }
    const int code = KeyCodeFromName(event.args[0]);
    if (code < 0) {
        return event.Fail("unknown key \"%s\"", event.args[0]);
    }
    // press becomes a down on the event's frame and an up on the next, so "5 press A" puts A down
    // at 5 and up at 6.
    if (SameWord(event.verb, "press")) {
        Add(event.frame, ScriptAction::KeyDown, code);
        Add(event.frame + 1, ScriptAction::KeyUp, code);
    } else {
        Add(event.frame, SameWord(event.verb, "down") ? ScriptAction::KeyDown : ScriptAction::KeyUp, code);
    }
    return true;
}

bool InputScript::AddMouseEvent(const EventLine& event)
{
    if (!event.Expect(2, "FRAME mouse DX DY  or  FRAME mouse wheel N")) {
        return false;
    }
    int64_t second = 0;
    // wheel is tested as the first argument, so "mouse wheel 3" is a wheel event and any other
    // first word must be a number.
    if (SameWord(event.args[0], "wheel")) {
        if (!ParseWholeNumber(event.args[1], -kMaxWheelNotches, kMaxWheelNotches, &second)) {
            return event.Fail("\"%s\" is not a wheel step", event.args[1]);
        }
        Add(event.frame, ScriptAction::Wheel, static_cast<int>(second));
        return true;
    }
    int64_t first = 0;
    if (!ParseWholeNumber(event.args[0], -kMaxMouseStep, kMaxMouseStep, &first) ||
        !ParseWholeNumber(event.args[1], -kMaxMouseStep, kMaxMouseStep, &second)) {
        return event.Fail("mouse motion must be two whole numbers");
    }
    Add(event.frame, ScriptAction::MouseMove, static_cast<int>(first), static_cast<int>(second));
    return true;
}

bool InputScript::AddButtonEvent(const EventLine& event)
{
    if (!event.Expect(2, "FRAME button 0|1|2 down|up")) {
        return false;
    }
    int64_t button = 0;
    // The button is read as a whole number, so "01" also names button 1.
    if (!ParseWholeNumber(event.args[0], 0, 2, &button)) {
        return event.Fail("button must be 0, 1 or 2");
    }
    if (!SameWord(event.args[1], "down") && !SameWord(event.args[1], "up")) {
        return event.Fail("button state must be down or up");
    }
    Add(event.frame, SameWord(event.args[1], "down") ? ScriptAction::ButtonDown : ScriptAction::ButtonUp,
        static_cast<int>(button));
    return true;
}

bool InputScript::Parse(const char* text, size_t length, char* error, size_t errorSize)
{
    events_.clear();
    tooManyEvents_ = false;
    std::string line;
    int lineNumber = 0;
    size_t start = 0;
    // start <= length lets an empty text, or a text ending in a newline, still yield one final
    // empty line, which ParseLine accepts.
    while (start <= length) {
        size_t end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        ++lineNumber;
        // The copy gives ParseLine a writable, NUL-ended line; a NUL inside it would cut the line
        // short, so it is refused.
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
        if (tooManyEvents_) {
            std::snprintf(error, errorSize, "line %d: the script has more than %zu events", lineNumber, kMaxEvents);
            events_.clear();
            // shrink_to_fit releases the storage of up to kMaxEvents entries, not just their
            // count.
            events_.shrink_to_fit();
            return false;
        }
        if (end >= length) {
            break;
        }
        start = end + 1;
    }
    // stable_sort keeps the events of one frame in line order, so "5 down A" written before "5 up
    // A" stays in that order.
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
        // The size is checked after each 4096-byte chunk, so at most one chunk beyond the limit is
        // read before failing.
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
    // Line errors go to a local buffer first so that the path can be put in front of them in
    // error.
    char lineError[256];
    if (!Parse(text.data(), text.size(), lineError, sizeof(lineError))) {
        std::snprintf(error, errorSize, "%s: %s", path, lineError);
        return false;
    }
    return true;
}

}  // namespace host
