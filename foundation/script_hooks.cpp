// The Script Manager installs itself here while it exists.
#include "foundation/script_hooks.h"

namespace {
ScriptHooks* g_scriptHooks = nullptr;
}  // namespace

void SetScriptHooks(ScriptHooks* hooks)
{
    g_scriptHooks = hooks;
}

ScriptHooks* GetScriptHooks()
{
    return g_scriptHooks;
}
