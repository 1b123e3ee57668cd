/*
 * Queues log lines in a fixed array of entries and writes them to the file only in Flush, which
 * runs when the queue is full, when an error is logged and when the manager is destroyed. Each
 * line kind formats into its own scratch buffer, and QueueLine builds the entry text from indent,
 * prefix and message. A written error makes Flush close the log and call the quit hook. Named
 * sections can mute plain lines: while the current section is inactive, Log and LogPriority queue
 * nothing. The free functions and the script handler reach the one instance through
 * g_messageManager, which the constructor sets.
 */
#include "foundation/message_manager.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/script_hooks.h"
#include "foundation/strings.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"

// The constructor sets it and the same instance's destructor clears it; the free logging functions
// do nothing while it is null.
MessageManager* g_messageManager = nullptr;

namespace {

QuitHook g_quitHook = nullptr;
// Outlives the log, which an error closes and the engine then deletes.
char g_firstLoggedError[MessageManager::kTextSize] = "";
void* g_quitContext = nullptr;

// Used when Open is given no name.
const char kDefaultLogName[] = "SystemLog.txt";

// Builds an entry text from its parts, cut so that it always ends in a line feed within
// the entry (a cut line keeps its start).
void ComposeLine(char* out, const char* prefix, const char* infix, const char* text)
{
    // With kTextSize N, at most N - 2 characters of prefix, infix and text are copied, then the
    // line feed and NUL, so the longest entry fills all N bytes.
    const size_t room = MessageManager::kTextSize - 2;  // leave the line feed and NUL
    size_t length = 0;
    for (const char* part : {prefix, infix, text}) {
        for (const char* p = part; *p != '\0' && length < room; ++p) {
            out[length++] = *p;
        }
    }
    out[length++] = '\n';
    out[length] = '\0';
}

void FormatInto(char* scratch, const char* format, va_list args)
{
    if (format == nullptr) {
        scratch[0] = '\0';
        return;
    }
    // vsnprintf cuts the text to kTextSize including its NUL, so scratch must hold kTextSize
    // bytes.
    std::vsnprintf(scratch, MessageManager::kTextSize, format, args);
}

}  // namespace

const char* FirstLoggedError()
{
    return g_firstLoggedError;
}

void SetQuitHook(QuitHook hook, void* context)
{
    g_quitHook = hook;
    g_quitContext = context;
}

void RequestEngineQuit()
{
    if (g_quitHook != nullptr) {
        g_quitHook(g_quitContext);
    }
}

MessageManager::MessageManager()
    : clockStart(0), priorityThreshold(0), fileName{}, indentText{}, indentWidth(1), file(nullptr),
      warningCount(0), queue{}, queueCount(0), currentSection(nullptr), sections{},
      sectionCount(0), scratchPlain{}, scratchPriority{}, scratchWarning{}, scratchError{}, scratchCallback{},
      flushing(false), firstProblem{}
{
    typeId = kTypeIdMessageManager;
    SetName("Message Manager");
    SetIndentWidth(1);
    Reset();
    g_messageManager = this;
    // Each new manager clears the error recorded by an earlier one.
    g_firstLoggedError[0] = '\0';
}

MessageManager::~MessageManager()
{
    // Flush runs before Reset so that queued lines reach the file before Reset closes it; a queued
    // error also requests quit here.
    Flush();
    Reset();
    if (g_messageManager == this) {
        g_messageManager = nullptr;
    }
}

void MessageManager::Reset()
{
    for (MessageEntry& entry : queue) {
        entry.type = kMessagePlain;
        entry.priority = 0;
        entry.callback = nullptr;
        entry.text[0] = '\0';
    }
    queueCount = 0;
    for (MessageSection& section : sections) {
        section.name[0] = '\0';
        section.used = 0;
        section.depth = 0;
        section.active = 0;
    }
    currentSection = nullptr;
    sectionCount = 0;
    warningCount = 0;
    // Queued lines were already cleared above, so Reset closes the file without writing them.
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

void MessageManager::Open(int32_t threshold, bool toFile, const char* name)
{
    Reset();
    StrCopyN(fileName, name != nullptr ? name : kDefaultLogName, sizeof(fileName));
    if (toFile) {
        // A pipe or a device in the log's place is not opened: a pipe would hold the open
        // until something reads it.
        const bool special = PlatformIsSpecialFile(fileName);
        file = special ? nullptr : PlatformOpenFile(fileName, "w");
        // Without a log nothing else would ever say why; once per process is enough.
        static bool reported = false;
        if (file == nullptr && !reported) {
            reported = true;
            const char* why = special ? "not a regular file" : std::strerror(errno);
            char directory[MAX_PATH];
            // If the working directory cannot be read, "." is shown instead.
            if (_getcwd(directory, static_cast<int>(sizeof directory)) == nullptr) {
                StrCopyN(directory, ".", sizeof directory);
            }
            std::fprintf(stderr, "quorvex: the log \"%s\" cannot be written in \"%s\" (%s); running without a log\n",
                         fileName, directory, why);
        }
    }
    // The threshold is set before the opening line, which Log queues at this threshold.
    priorityThreshold = threshold;
    Log("Log File Started\n");
}

void MessageManager::Flush()
{
    if (flushing) {
        return;  // a callback logged an error: the flush under way writes it
    }
    bool failed = false;
    // Without a file nothing in the queue is examined: lines are dropped, warnings are not
    // counted, callbacks are not run and an error does not lead to CloseAndQuit.
    if (file != nullptr && queueCount > 0) {
        flushing = true;
        // Lines that callbacks queue during the walk are appended and written in this same
        // flush (while there is room; beyond it they are dropped).
        for (int32_t i = 0; i < queueCount; ++i) {
            MessageEntry& entry = queue[i];
            // A callback runs between writes, so file is tested again before each one.
            if (entry.text[0] != '\0' && file != nullptr) {
                std::fputs(entry.text, file);
            }
            // An error only marks failure here; the close and quit wait until every queued line
            // has been written.
            if (entry.type == kMessageError) {
                failed = true;
            } else if (entry.type == kMessageWarning) {
                ++warningCount;
            } else if (entry.type == kMessageCallback && entry.callback != nullptr) {
                entry.callback();
            }
        }
        if (file != nullptr) {
            std::fflush(file);
        }
        flushing = false;
    }
    // The queue is cleared even when nothing was written.
    ClearQueue();
    if (failed) {
        CloseAndQuit();
    }
}

void MessageManager::ClearQueue()
{
    for (int32_t i = 0; i < queueCount && i < kQueueSize; ++i) {
        queue[i].text[0] = '\0';
        queue[i].callback = nullptr;
    }
    queueCount = 0;
}

void MessageManager::CloseAndQuit()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    RequestEngineQuit();
}

bool MessageManager::Dropped() const
{
    // Only plain lines consult this: with no current section nothing is dropped, and warnings,
    // errors and callback lines are never dropped.
    return currentSection != nullptr && currentSection->active == 0;
}

MessageEntry* MessageManager::NextEntry()
{
    if (queueCount >= kQueueSize) {
        if (flushing) {
            return nullptr;  // a callback filled the queue while it is being written
        }
        // A full queue is flushed to make room; during a flush that would recurse, so the line is
        // refused instead.
        Flush();
    }
    return &queue[queueCount];
}

// The body every kind of line shares: the next entry (flushing a full queue first), the
// format into the kind's own scratch, the entry's text from its parts. A plain line without a
// format queues nothing; any other kind is still queued (counted as a warning, fatal as an
// error) with an empty text.
MessageEntry* MessageManager::QueueLine(const LineKind& kind, int32_t priority, MessageCallback callback,
                                        const char* format, va_list args)
{
    MessageEntry* entry = NextEntry();
    if (entry == nullptr || (format == nullptr && kind.type == kMessagePlain)) {
        return nullptr;
    }
    FormatInto(kind.scratch, format, args);
    // firstProblem keeps the first warning or error text; Reset does not clear it.
    if (kind.problem && firstProblem[0] == '\0') {
        StrCopyN(firstProblem, kind.scratch, sizeof firstProblem);
    }
    if (format != nullptr) {
        // Errors pass indented as false, so their lines start at the left margin.
        ComposeLine(entry->text, kind.indented ? indentText : "", kind.infix, kind.scratch);
    } else {
        entry->text[0] = '\0';
    }
    entry->type = kind.type;
    entry->priority = priority;
    entry->callback = callback;
    // An entry is counted only after all its fields are written, since a flush walks up to
    // queueCount.
    ++queueCount;
    return entry;
}

void MessageManager::Log(const char* format, ...)
{
    if (Dropped() || format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    QueueLine({kMessagePlain, scratchPlain, "", true, false}, priorityThreshold, nullptr, format, args);
    va_end(args);
}

void MessageManager::LogPriority(int32_t priority, const char* format, ...)
{
    // A line passes only when its priority is at or below the threshold: with threshold 2,
    // priority 1 is queued and priority 3 is dropped.
    if (Dropped() || priority > priorityThreshold) {
        return;
    }
    va_list args;
    va_start(args, format);
    QueueLine({kMessagePlain, scratchPriority, "", true, false}, priority, nullptr, format, args);
    va_end(args);
}

void MessageManager::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QueueLine({kMessageWarning, scratchWarning, "WARNING : ", true, true}, 0, nullptr, format, args);
    va_end(args);
}

void MessageManager::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MessageEntry* entry = QueueLine({kMessageError, scratchError, "ERROR : ", false, true}, 0, nullptr, format, args);
    va_end(args);
    // Only the first error since the constructor is recorded, even when the line could not be
    // queued. "error" is stored when the formatted text is empty, so the record is never blank.
    if (g_firstLoggedError[0] == '\0') {
        StrCopyN(g_firstLoggedError, scratchError[0] != '\0' ? scratchError : "error", sizeof g_firstLoggedError);
    }
    // A queued error is flushed at once; with a log open, that closes it and asks the engine to
    // quit.
    if (entry != nullptr) {
        Flush();
    }
}

void MessageManager::LogCallback(MessageCallback callback, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The callback is called during Flush after its line is written, and only while a file is
    // open.
    QueueLine({kMessageCallback, scratchCallback, "", true, false}, 0, callback, format, args);
    va_end(args);
}

void MessageManager::SetPriority(int32_t priority)
{
    priorityThreshold = priority;
    // The change is logged at its own priority, so it passes the new threshold unless the current
    // section drops it.
    LogPriority(priority, "Message Priority : %d", priority);
}

void MessageManager::SetIndentWidth(int32_t width)
{
    indentWidth = width;
    for (int32_t i = 0; i < width && i < static_cast<int32_t>(sizeof(indentText)) - 1; ++i) {
        indentText[i] = ' ';
    }
    indentText[width] = '\0';
}

void MessageManager::Indent()
{
    // Steps of 3 that stay below 254, otherwise unchanged: from width 1 it goes to 4, then 7.
    // Outdent takes 4 back to 1 and leaves 1 as it is.
    SetIndentWidth(indentWidth + 3 < 254 ? indentWidth + 3 : indentWidth);
}

void MessageManager::Outdent()
{
    SetIndentWidth(indentWidth - 3 > 0 ? indentWidth - 3 : indentWidth);
}

MessageSection* MessageManager::FindSection(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (MessageSection& section : sections) {
        if (section.used != 0 && StrEqual(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

MessageSection* MessageManager::AddSection(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    MessageSection* found = FindSection(name);
    if (found != nullptr) {
        return found;
    }
    // Takes the first free slot; when all are used it returns null and logs nothing.
    for (MessageSection& section : sections) {
        if (section.used == 0) {
            StrCopyN(section.name, name, sizeof(section.name));
            section.used = 1;
            section.depth = 0;
            section.active = 0;
            ++sectionCount;
            // The line is queued under whatever section is current, so it may be dropped.
            Log("Message Section Added - %s", name);
            return &section;
        }
    }
    return nullptr;
}

void MessageManager::BeginSection(const char* name)
{
    MessageSection* section = FindSection(name);
    // A section already on the chain has a nonzero depth, so it cannot be begun again; this keeps
    // each depth on the chain unique.
    if (section == nullptr || section == currentSection || section->depth != 0) {
        return;
    }
    // The section being left is muted, and the new one sits one level deeper.
    if (currentSection != nullptr) {
        currentSection->active = 0;
        section->depth = currentSection->depth + 1;
    } else {
        section->depth = 1;
    }
    currentSection = section;
    section->active = 1;
}

void MessageManager::EndSection()
{
    if (currentSection == nullptr) {
        return;
    }
    // Depth 1 is the outermost: ending it leaves no current section, so nothing is dropped
    // afterwards.
    if (currentSection->depth < 2) {
        currentSection->depth = 0;
        currentSection = nullptr;
        return;
    }
    // The parent is found by depth alone, as the first used section one level shallower. Depth is
    // nonzero only while a section is on the chain, because ending one resets it to 0. If no
    // parent is found, nothing changes.
    for (MessageSection& section : sections) {
        if (section.used != 0 && section.depth == currentSection->depth - 1) {
            currentSection->depth = 0;
            currentSection->active = 0;
            currentSection = &section;
            section.active = 1;
            return;
        }
    }
}

void MessageManager::EnableSection(const char* name)
{
    MessageSection* section = FindSection(name);
    if (section == nullptr) {
        return;
    }
    // Dropped reads only the current section's flag, and BeginSection and EndSection set a section
    // active when it becomes current. Enabling or disabling another section therefore has no
    // lasting effect.
    section->active = 1;
    Log("Section Enabled - %s", name);
}

void MessageManager::DisableSection(const char* name)
{
    MessageSection* section = FindSection(name);
    if (section == nullptr) {
        return;
    }
    section->active = 0;
    // Disabling the current section drops this confirming line too.
    Log("Section Disabled - %s", name);
}

void MessageManager::StartClock()
{
    clockStart = static_cast<int32_t>(PlatformProcessClock());
}

void MessageManager::LogTime(const char* label)
{
    const int32_t now = static_cast<int32_t>(PlatformProcessClock());
    // The clock difference is multiplied by 0.001 and reported as seconds.
    LogElapsed(label, (now - clockStart) * 0.001);
}

void MessageManager::LogElapsed(const char* label, double seconds)
{
    const char* text = label != nullptr ? label : "";
    // 3725.5 seconds gives 1 hour, 2 minutes and 5.5 seconds; %30.30s pads or cuts the label to 30
    // characters.
    const int16_t hours = static_cast<int16_t>(seconds / 3600.0);
    double rest = seconds - hours * 3600.0;
    const int16_t minutes = static_cast<int16_t>(rest / 60.0);
    rest -= minutes * 60.0;
    if (hours > 0) {
        Log("%30.30s Time : %d hours | %d mins | %5.3f sec", text, hours, minutes, rest);
    } else if (minutes > 0) {
        Log("%30.30s Time : %d mins | %5.3f sec", text, minutes, rest);
    } else {
        Log("%30.30s Time : %5.3f sec", text, rest);
    }
}

QuibClass* MessagesScriptBlock(void* context, QuibClass* token)
{
    MessageManager* manager = static_cast<MessageManager*>(context);
    ScriptHooks* script = GetScriptHooks();
    // Acts only for the installed manager; in any other case the token is handed back untouched.
    if (manager == nullptr || manager != g_messageManager || script == nullptr || token == nullptr) {
        return token;
    }
    // Returns the last token it consumed so the caller continues after it, or null when the
    // keyword has no following token. Unknown keywords return the token unchanged.
    if (script->TokenIs(token, "Priority")) {
        QuibClass* value = script->NextToken(token, false);
        if (value == nullptr) {
            return nullptr;
        }
        const int32_t priority = script->GetInt(value);
        // Sets the threshold directly, the same as SetPriority.
        manager->priorityThreshold = priority;
        manager->LogPriority(priority, "Message Priority : %d", priority);
        return value;
    }
    if (script->TokenIs(token, "Enable")) {
        QuibClass* nameToken = script->NextToken(token, false);
        if (nameToken == nullptr) {
            return nullptr;
        }
        const char* name = script->GetString(nameToken);
        // An unknown section name is consumed without effect.
        MessageSection* section = manager->FindSection(name);
        if (section != nullptr) {
            section->active = 1;
            manager->Log("Section Enabled - %s", name);
        }
        return nameToken;
    }
    return token;
}

namespace {

void LogVia(int kind, int32_t priority, const char* format, va_list args)
{
    MessageManager* manager = g_messageManager;
    if (manager == nullptr || format == nullptr) {
        return;
    }
    char text[MessageManager::kTextSize];
    // The message is formatted once here and passed on through "%s", so any % in the result is not
    // read as a format again. Kind 0 is plain, 1 priority, 2 warning, and anything else an error.
    std::vsnprintf(text, sizeof(text), format, args);
    switch (kind) {
    case 0:
        manager->Log("%s", text);
        break;
    case 1:
        manager->LogPriority(priority, "%s", text);
        break;
    case 2:
        manager->LogWarning("%s", text);
        break;
    default:
        manager->LogError("%s", text);
        break;
    }
}

}  // namespace

void LogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVia(0, 0, format, args);
    va_end(args);
}

void LogPriorityLine(int32_t priority, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVia(1, priority, format, args);
    va_end(args);
}

void LogWarningLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVia(2, 0, format, args);
    va_end(args);
}

void LogErrorLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVia(3, 0, format, args);
    va_end(args);
}

void LogIndent()
{
    // Does nothing while no manager is installed.
    if (g_messageManager != nullptr) {
        g_messageManager->Indent();
    }
}

void LogOutdent()
{
    if (g_messageManager != nullptr) {
        g_messageManager->Outdent();
    }
}
