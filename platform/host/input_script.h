#pragma once
// Scripted input for the headless host: one event a line, "<frame> <verb> ...", '#' starts
// a comment. Presses and typed text are expanded here into key downs and ups, so the
// host only sets states.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class ScriptAction {
    KeyDown,     // code
    KeyUp,       // code
    MouseMove,   // dx, dy
    Wheel,       // notches
    ButtonDown,  // button
    ButtonUp,    // button
    FocusIn,
    FocusOut,
    LoseDevice,
    Close,
};

struct ScriptEvent {
    int64_t frame;
    ScriptAction action;
    int a;
    int b;
};

class InputScript {
public:
    static constexpr int64_t kMaxFrame = INT64_C(1000000000);
    // Far beyond any real run (a key press a frame for hours); keeps a huge script's events,
    // 24 bytes each, within a few times the script's own size.
    static constexpr size_t kMaxEvents = 2000000;

    // Parses a whole script; on failure `error` names the line and nothing is kept.
    bool Parse(const char* text, size_t length, char* error, size_t errorSize);
    bool Load(const char* path, char* error, size_t errorSize);

    // In frame order; events of one frame keep the order of their lines.
    const std::vector<ScriptEvent>& Events() const { return events_; }

private:
    struct EventLine;
    // One line: its frame and verb, then the event it names (nothing for a blank line).
    bool ParseLine(char* line, int lineNumber, char* error, size_t errorSize);
    bool AddTypeEvent(const EventLine& event, char* text);
    bool AddEvent(const EventLine& event);
    bool AddKeyEvent(const EventLine& event);
    bool AddMouseEvent(const EventLine& event);
    bool AddButtonEvent(const EventLine& event);
    bool AddType(int64_t frame, const char* text, int lineNumber, char* error, size_t errorSize);
    void Add(int64_t frame, ScriptAction action, int a = 0, int b = 0);

    std::vector<ScriptEvent> events_;
    bool tooManyEvents_ = false;
};

}  // namespace host
