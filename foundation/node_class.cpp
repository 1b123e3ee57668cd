/*
 * Implements the base node, which a new node starts with null links, no name and the plain kind.
 * Names are interned through NamePool and read back by id, so the text a node shows always comes
 * from the pool. Script work is handed to the script hooks. The tree-view helpers run each frame:
 * HitTest first sets the hover and selection flags, then the drawing reads them to pick the box
 * colours.
 */
#include "foundation/node_class.h"

#include "foundation/memory_hooks.h"
#include "foundation/name_pool.h"
#include "foundation/script_hooks.h"
#include "foundation/strings.h"
#include "foundation/tree_view.h"

NodeClass::NodeClass()
    : kind(kNodeKindPlain), typeId(kTypeIdNone), next(nullptr), previous(nullptr), passOwner(nullptr), flags(0),
      nameId(0), nameText(nullptr), parent(nullptr), pool(nullptr)
{
}

NodeClass::~NodeClass() = default;

void NodeClass::Shutdown() {}

// Only clears fields; the node is not taken out of any list. NewChild calls this on a freshly made
// node before AddChild links it.
void NodeClass::Reset()
{
    next = nullptr;
    previous = nullptr;
    flags = 0;
    nameId = 0;
    nameText = nullptr;
    parent = nullptr;
    pool = nullptr;
}

void NodeClass::Update(float, NodeClass*) {}

void NodeClass::Render(NodeClass*) {}

void NodeClass::OnKill() {}

QuibClass* NodeClass::Command(QuibClass* token)
{
    return token;
}

void NodeClass::SetFlag(uint32_t mask, bool on)
{
    if (on) {
        flags |= mask;
    } else {
        flags &= ~mask;
    }
}

bool NodeClass::HasFlag(uint32_t mask) const
{
    return (flags & mask) != 0;
}

void NodeClass::SetName(const char* text)
{
    if (text == nullptr) {
        nameText = nullptr;
        return;
    }
    // Starting from the current id means a failed Register, which leaves outId untouched, keeps
    // the old id while nameText still becomes null.
    int32_t id = nameId;
    nameText = NamePool::Register(text, &id);
    nameId = id;
}

void NodeClass::SetNameId(int32_t id)
{
    nameId = id;
    // An id of 0 or below changes only the id and keeps whatever nameText was there.
    if (id > 0) {
        // Small numbering ids (a sample's buffers 1, 2, 3...) name no pooled text, so they
        // carry no name text rather than whatever bytes lie at that offset.
        nameText = NamePool::TextOf(id);
    }
}

const char* NodeClass::GetName() const
{
    if (nameId <= 0) {
        return nullptr;
    }
    return NamePool::TextOf(nameId);
}

bool NodeClass::IsName(const char* text) const
{
    // The upper bound rules out kRootId, so a node named by the root record never matches here,
    // though GetName still returns the root's text.
    if (text == nullptr || nameId <= 0 || nameId >= static_cast<int32_t>(NamePool::kPoolSize)) {
        return false;
    }
    return StrEqual(NamePool::TextOf(nameId), text);
}

bool NodeClass::RunCommandFile(const char* fileName)
{
    ScriptHooks* script = GetScriptHooks();
    if (script != nullptr && fileName != nullptr) {
        // The flag tells the hook whether the string is a file name (true) or the statement itself
        // (false).
        script->RunFirstStatement(this, fileName, true);
    }
    return false;
}

bool NodeClass::RunCommandText(const char* text)
{
    ScriptHooks* script = GetScriptHooks();
    if (script != nullptr && text != nullptr) {
        script->RunFirstStatement(this, text, false);
    }
    return false;
}

void NodeClass::HitTest(float x, float y, float w, float)
{
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    if (canvas != nullptr) {
        HitTestLabel(canvas, x, y, w);
    }
}

void NodeClass::HitTestLabel(TreeViewCanvas* canvas, float x, float y, float w)
{
    // Hover is worked out again on every call, so it is clear as soon as the mouse leaves the row.
    if (canvas->MouseInRect(x, y, w, kTreeRowHeight)) {
        SetFlag(kNodeLabelHovered, true);
        if (canvas->MouseDoubleClicked()) {
            SetFlag(kNodeSelected, !HasFlag(kNodeSelected));
        }
    } else {
        SetFlag(kNodeLabelHovered, false);
    }
}

float NodeClass::DrawTreeRow(float x, float y)
{
    // With a row height of 20, a row at y 40 returns 60; without a canvas it returns 40, and the
    // next row takes the same place.
    return DrawTreeRowBoxes(x, y, false) ? y + kTreeRowHeight : y;
}

bool NodeClass::DrawTreeRowBoxes(float x, float y, bool expandBox)
{
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    if (canvas == nullptr) {
        return false;
    }
    // The hit test runs before the drawing, and even for rows off screen, so this frame's hover
    // flags choose the colours.
    HitTest(x, y, kTreeRowWidth, kTreeRowHeight);
    if (TreeRowOnScreen(x, y)) {
        const uint8_t label = HasFlag(kNodeLabelHovered) ? 128 : 63;
        canvas->SetOverlayDepth(2.0f);
        if (expandBox) {
            // The 18-wide expand box sits at x+1 and the label box starts at x+21 with width 228,
            // so both forms end at x+249.
            canvas->DrawRect(x + 1, y + 1, 18, 18, HasFlag(kNodeExpandHovered) ? 128 : 63, 0, 0, 255, false);
            canvas->DrawRect(x + 21, y + 1, 228, 18, 0, 0, label, 255, false);
        } else {
            canvas->DrawRect(x + 1, y + 1, 248, 18, 0, 0, label, 255, false);
        }
        canvas->SetOverlayDepth(1.0f);
        DrawTreeLabel(canvas, x, y);
    }
    return true;
}

bool NodeClass::TreeRowOnScreen(float x, float y)
{
    // The screen is taken as 800 by 600; a row counts as on screen when any part of it overlaps.
    return y < 600.0f && y + kTreeRowHeight > 0.0f && x < 800.0f && x + kTreeRowWidth > 0.0f;
}

void NodeClass::DrawTreeLabel(TreeViewCanvas* canvas, float x, float y) const
{
    canvas->SetTextFlags(4);
    canvas->SetTextColour(255, 255, 255, 255);
    const char* name = GetName();
    if (name != nullptr) {
        // The text starts at x+24, past the expand box, whether or not one is drawn.
        canvas->DrawText(x + 24, y + 2, 16, name);
    }
}

NodeClass* NewTrackedNode()
{
    return NewTracked<NodeClass>("NodeClass");
}

void DeleteTrackedNode(NodeClass* node)
{
    if (node == nullptr) {
        return;
    }
    MemTrackDelete(node);
    delete node;
}
