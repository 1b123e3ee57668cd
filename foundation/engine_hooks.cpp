// The hooks through which higher layers serve the foundation while they exist.
#include "foundation/script_hooks.h"
#include "foundation/tree_view.h"

namespace {
ScriptServices* g_scriptServices = nullptr;
TreeViewCanvas* g_treeViewCanvas = nullptr;
}  // namespace

void SetScriptServices(ScriptServices* services)
{
    g_scriptServices = services;
}

ScriptServices* GetScriptServices()
{
    return g_scriptServices;
}

void SetTreeViewCanvas(TreeViewCanvas* canvas)
{
    g_treeViewCanvas = canvas;
}

TreeViewCanvas* GetTreeViewCanvas()
{
    return g_treeViewCanvas;
}
