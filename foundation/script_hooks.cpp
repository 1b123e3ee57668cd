// The Script Manager installs itself here while it exists.
#include "foundation/script_hooks.h"

namespace {
ScriptServices* g_scriptServices = nullptr;
}  // namespace

void SetScriptServices(ScriptServices* services)
{
    g_scriptServices = services;
}

ScriptServices* GetScriptServices()
{
    return g_scriptServices;
}
