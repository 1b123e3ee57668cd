#include "script/script_tools.h"

#include <cstdio>

#include "script/script_manager.h"

namespace {

template <typename Operation>
bool WithScriptManager(Operation operation)
{
    if (g_scriptManager != nullptr) return operation(*g_scriptManager);
    ScriptManager* temporary = new ScriptManager;
    const bool result = operation(*temporary);
    delete temporary;
    return result;
}

}  // namespace

bool CompileScriptTool(const char* fileName)
{
    const bool done = WithScriptManager([fileName](ScriptManager& manager) { return manager.CompileFile(fileName); });
    if (!done) {
        std::fprintf(stderr, "quorvex: compiling %s failed (see SystemLog.txt)\n", fileName != nullptr ? fileName : "");
    }
    return done;
}

bool DumpQuibTool(const char* fileName)
{
    const bool done =
        WithScriptManager([fileName](ScriptManager& manager) { return manager.ViewCompiledFile(fileName); });
    if (!done) {
        std::fprintf(stderr, "quorvex: writing %s out as text failed (see SystemLog.txt)\n",
                     fileName != nullptr ? fileName : "");
    }
    return done;
}
