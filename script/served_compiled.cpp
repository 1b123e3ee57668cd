#include "script/served_compiled.h"

#include <cstdio>
#include <cstring>

#include "foundation/message_manager.h"
#include "platform/win32/files.h"

namespace {

// A start runs a few top-level scripts and their includes; past this, later ones go unnoted.
constexpr int kMaxServed = 32;
constexpr size_t kPathSize = MAX_PATH * 2;

struct ServedScript {
    char compiled[kPathSize];
    char text[kPathSize];
    bool written;  // by this start, from its text
};

struct ServedList {
    int count = 0;
    ServedScript scripts[kMaxServed] = {};
};

ServedList& Served()
{
    static ServedList served;
    return served;
}

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void Note(const char* directory, const char* compiledName, const char* textName, bool written)
{
    if (directory == nullptr || compiledName == nullptr || textName == nullptr) {
        return;
    }
    ServedList& served = Served();
    ServedScript script{};
    script.written = written;
    if (std::snprintf(script.compiled, kPathSize, "%s/%s", directory, compiledName) >= static_cast<int>(kPathSize) ||
        std::snprintf(script.text, kPathSize, "%s/%s", directory, textName) >= static_cast<int>(kPathSize)) {
        return;
    }
    for (int i = 0; i < served.count; ++i) {
        if (std::strcmp(served.scripts[i].compiled, script.compiled) == 0) {
            // The latest word holds: a file served and then written again is this start's own.
            served.scripts[i].written = written;
            return;
        }
    }
    if (served.count < kMaxServed) {
        served.scripts[served.count++] = script;
    }
}

// Moves the compiled file to "FILE.bad", over an earlier one: one set-aside copy a script.
// Where that cannot be done it is removed, so the next start still compiles its text.
bool SetAside(const char* compiled)
{
    char kept[kPathSize + 8];
    if (std::snprintf(kept, sizeof kept, "%s.bad", compiled) < static_cast<int>(sizeof kept) &&
        PlatformRenameFile(compiled, kept) == 0) {
        LogWarningLine("Compiled script %s set aside as %s : the start failed", compiled, kept);
        return true;
    }
    if (PlatformRemoveFile(compiled) == 0) {
        LogWarningLine("Compiled script %s removed, as it cannot be set aside : the start failed", compiled);
        return true;
    }
    LogWarningLine("Compiled script %s can be neither set aside nor removed : the start failed", compiled);
    return false;
}

}  // namespace

void NoteServedCompiledScript(const char* directory, const char* compiledName, const char* textName)
{
    Note(directory, compiledName, textName, false);
}

void NoteWrittenCompiledScript(const char* directory, const char* compiledName, const char* textName)
{
    Note(directory, compiledName, textName, true);
}

int SetAsideCompiledScriptsOfFailedStart()
{
    ServedList& served = Served();
    int handled = 0;
    for (int i = 0; i < served.count; ++i) {
        const ServedScript& script = served.scripts[i];
        if (!Exists(script.text) || !Exists(script.compiled)) {
            continue;
        }
        if (script.written) {
            if (PlatformRemoveFile(script.compiled) == 0) {
                LogLine("Compiled script %s removed : the start failed, its text is compiled again", script.compiled);
                ++handled;
            }
        } else if (SetAside(script.compiled)) {
            ++handled;
        }
    }
    served.count = 0;
    return handled;
}
