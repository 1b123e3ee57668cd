#include "script/served_compiled.h"

#include <cstdio>
#include <cstring>

#include "foundation/message_manager.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/files.h"

namespace {

// A start runs a few top-level scripts and their includes; past this, later ones go unnoted.
constexpr int kMaxServed = 32;
constexpr size_t kPathSize = MAX_PATH * 2;

struct ServedScript {
    char compiled[kPathSize];
    char text[kPathSize];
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

}  // namespace

void NoteServedCompiledScript(const char* directory, const char* compiledName, const char* textName)
{
    if (directory == nullptr || compiledName == nullptr || textName == nullptr) {
        return;
    }
    ServedList& served = Served();
    ServedScript script{};
    if (std::snprintf(script.compiled, kPathSize, "%s/%s", directory, compiledName) >= static_cast<int>(kPathSize) ||
        std::snprintf(script.text, kPathSize, "%s/%s", directory, textName) >= static_cast<int>(kPathSize)) {
        return;
    }
    for (int i = 0; i < served.count; ++i) {
        if (std::strcmp(served.scripts[i].compiled, script.compiled) == 0) {
            return;
        }
    }
    if (served.count < kMaxServed) {
        served.scripts[served.count++] = script;
    }
}

int SetAsideServedCompiledScripts(SetAsideReport report)
{
    ServedList& served = Served();
    int setAside = 0;
    for (int i = 0; i < served.count; ++i) {
        const ServedScript& script = served.scripts[i];
        if (!Exists(script.text) || !Exists(script.compiled)) {
            continue;
        }
        char kept[kPathSize + 16];
        if (KeepDamagedFile(script.compiled, kept, sizeof kept)) {
            LogWarningLine("Compiled script %s set aside as %s : the start failed", script.compiled, kept);
            if (report != nullptr) {
                report(script.compiled, kept);
            }
            ++setAside;
        }
    }
    served.count = 0;
    return setAside;
}
