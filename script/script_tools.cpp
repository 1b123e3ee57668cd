/*
 * Runs each script tool on the engine's Script Manager, or on a temporary one that exists only for
 * that call, and reports a failure on stderr pointing to the log.
 */
#include "script/script_tools.h"

#include <cstdio>
#include <memory>
#include <new>

#include "script/script_manager.h"

namespace {

template <typename Operation>
bool WithScriptManager(Operation operation)
{
    if (g_scriptManager != nullptr) {
        return operation(*g_scriptManager);
    }
    // A failed allocation yields false without running the operation; the temporary is destroyed
    // when the call returns.
    const std::unique_ptr<ScriptManager> temporary(new (std::nothrow) ScriptManager);
    return temporary != nullptr && operation(*temporary);
}

}  // namespace

bool CompileScriptTool(const char* fileName)
{
    const bool done = WithScriptManager([fileName](ScriptManager& manager) { return manager.CompileFile(fileName); });
    if (!done) {
        // A null name prints as empty instead of reaching %s.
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
