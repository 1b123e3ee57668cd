// The layer that can draw installs its canvas here while it exists.
#include "foundation/tree_view.h"

namespace {
TreeViewCanvas* g_treeViewCanvas = nullptr;
}  // namespace

void SetTreeViewCanvas(TreeViewCanvas* canvas)
{
    g_treeViewCanvas = canvas;
}

TreeViewCanvas* GetTreeViewCanvas()
{
    return g_treeViewCanvas;
}
