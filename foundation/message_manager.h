#pragma once
// MessageManager: the engine's message log. Each call formats one line into a fixed queue;
// Flush writes the queue to the log file ("SystemLog.txt") once per frame, when the queue is
// full and at shutdown. An error is flushed at once and, while the file is open, closes the
// log and asks the engine to quit through the quit hook.
//
// Pass outside text (names, file names, typed text) as an argument ("%s"), never as the
// format. Lines longer than an entry are cut and still end with a line feed.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "foundation/node_list_class.h"

#define QUORVEX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

enum MessageType : uint32_t {
    kMessageError = 0,
    kMessageWarning = 1,
    kMessagePlain = 2,
    kMessageCallback = 4,
};

// Levels of the detail lines (LogPriority): a line is kept when its level is at most the
// threshold, which the "Messages" block's "Priority" sets.
constexpr int32_t kLogLevelFiles = 2;        // each game file read or written
constexpr int32_t kLogLevelArchive = 4;      // each archive processed or destroyed
constexpr int32_t kLogLevelDetail = 5;       // the mode search and choice, samples and playlist entries added
constexpr int32_t kLogLevelDevices = 6;      // input devices set up
constexpr int32_t kLogLevelEveryMode = 7;    // every display mode an adapter offers
constexpr int32_t kLogLevelEveryEvent = 8;   // every input event
constexpr int32_t kLogLevelEffectMade = 3;   // each particle effect defined
constexpr int32_t kLogLevelEffectSpawn = 4;  // each spawn of an effect definition
constexpr int32_t kLogLevel3dsFile = 5;      // a 3DS file's version
constexpr int32_t kLogLevel3dsChunk = 6;     // each 3DS chunk entered
constexpr int32_t kLogLevel3dsRecord = 7;    // 3DS names, counts, colours, each vertex and face
constexpr int32_t kLogLevel3dsWalk = 8;      // each 3DS child met or passed over, each map coordinate

typedef void (*MessageCallback)();

struct MessageEntry {
    uint32_t type;
    int32_t priority;  // the level it was logged at; 0 for warnings, errors, callbacks
    MessageCallback callback;
    char text[512];  // the complete line with its line end; empty for no text
};

struct MessageSection {
    char name[64];
    uint8_t used;
    uint32_t depth;  // 0 off the section stack; 1 for the outermost begun
    uint8_t active;  // while the current section is inactive, plain lines are dropped
};

// The quit request of an error flush. The engine installs its RequestQuit here.
typedef void (*QuitHook)(void* context);
void SetQuitHook(QuitHook hook, void* context);
void RequestEngineQuit();  // calls the hook when one is installed
// The first error logged since the last log was created, empty when none. An error closes
// the log and ends the engine, so a run that logged one has failed.
const char* FirstLoggedError();

class MessageManager : public NodeListClass {
public:
    static constexpr int kQueueSize = 128;
    static constexpr int kMaxSections = 64;
    static constexpr int kTextSize = 512;

    MessageManager();            // publishes itself in g_messageManager
    ~MessageManager() override;  // Flush, Reset, clears g_messageManager

    void Reset() override;  // empties queue and sections, closes the file

    // Reset, then opens the log (C mode "w" through the platform's file lookup) when toFile
    // is set; name null means "SystemLog.txt". Queues "Log File Started".
    void Open(int32_t threshold, bool toFile, const char* name = nullptr);
    void Flush();
    void ClearQueue();
    void CloseAndQuit();  // closes the file, then requests the quit

    // Lines (printf rules).
    void Log(const char* format, ...) QUORVEX_PRINTF(2, 3);
    void LogPriority(int32_t priority, const char* format, ...) QUORVEX_PRINTF(3, 4);
    void LogWarning(const char* format, ...) QUORVEX_PRINTF(2, 3);
    void LogError(const char* format, ...) QUORVEX_PRINTF(2, 3);
    void LogCallback(MessageCallback callback, const char* format, ...) QUORVEX_PRINTF(3, 4);
    void SetPriority(int32_t priority);
    void Indent();   // width + 3 while below 254
    void Outdent();  // width - 3 while above 0

    // Sections.
    MessageSection* AddSection(const char* name);
    MessageSection* FindSection(const char* name);
    void BeginSection(const char* name);
    void EndSection();
    void EnableSection(const char* name);
    void DisableSection(const char* name);

    // Timing on the process clock (milliseconds since start).
    void StartClock();
    void LogTime(const char* label);
    // The line LogTime queues for a given elapsed time.
    void LogElapsed(const char* label, double seconds);

    bool IsFileOpen() const { return file != nullptr; }
    // The text of the first warning or error (without its prefix) since ForgetProblems,
    // usually the one that names the cause; empty when none came.
    void ForgetProblems() { firstProblem[0] = '\0'; }
    const char* FirstProblem() const { return firstProblem; }
    int32_t Priority() const { return priorityThreshold; }
    int32_t IndentWidth() const { return indentWidth; }
    int32_t WarningCount() const { return warningCount; }
    int32_t QueueCount() const { return queueCount; }
    int32_t SectionCount() const { return sectionCount; }
    MessageSection* CurrentSection() const { return currentSection; }
    const char* FileName() const { return fileName; }

    // Fields after the NodeListClass part, in order.
    int32_t clockStart;
    int32_t priorityThreshold;
    char fileName[32];
    char indentText[256];
    int32_t indentWidth;
    FILE* file;
    int32_t warningCount;
    MessageEntry queue[kQueueSize];
    int32_t queueCount;
    MessageSection* currentSection;
    MessageSection sections[kMaxSections];
    int32_t sectionCount;

private:
    struct LineKind {
        uint32_t type;
        char* scratch;      // each kind formats into a scratch of its own
        const char* infix;  // after the indent, before the text
        bool indented;
        bool problem;  // remembered as the first problem when it is one
    };
    MessageEntry* QueueLine(const LineKind& kind, int32_t priority, MessageCallback callback, const char* format,
                            va_list args);
    MessageEntry* NextEntry();
    void SetIndentWidth(int32_t width);
    bool Dropped() const;  // an inactive current section drops plain lines
    char scratchPlain[kTextSize];
    char scratchPriority[kTextSize];
    char scratchWarning[kTextSize];
    char scratchError[kTextSize];
    char scratchCallback[kTextSize];
    bool flushing;
    char firstProblem[kTextSize];
};

extern MessageManager* g_messageManager;

// The "Messages" script block ("Priority" n, "Enable" name); the context is the manager.
QuibClass* MessagesScriptBlock(void* context, QuibClass* token);

// Convenience forms for code that may run without a log: they do nothing while no Message
// Manager exists.
void LogLine(const char* format, ...) QUORVEX_PRINTF(1, 2);
void LogPriorityLine(int32_t priority, const char* format, ...) QUORVEX_PRINTF(2, 3);
void LogWarningLine(const char* format, ...) QUORVEX_PRINTF(1, 2);
void LogErrorLine(const char* format, ...) QUORVEX_PRINTF(1, 2);
void LogIndent();
void LogOutdent();
