#pragma once
// NodeClass: the base of every engine component and resource. Nodes live in the child lists
// of NodeListClass nodes; they are killed at once and freed at their parent's next purge, so a
// node may kill itself or a sibling from inside its own Update or Render.
#include <cstdint>

#include "foundation/memory_hooks.h"
#include "foundation/type_ids.h"

class NodeListClass;
class NodePool;
class QuibClass;  // a script token; defined by the script layer
class TreeViewCanvas;

typedef uint32_t NodeKind;
enum : NodeKind {
    kNodeKindPlain = 0,  // set by the NodeClass constructor
    kNodeKindList = 1,   // set by the NodeListClass constructor
};

enum NodeFlags : uint32_t {
    kNodeDead = 1,            // killed; still linked until the parent's purge
    kNodeExpanded = 2,        // tree view: a list shows its children
    kNodeSelected = 4,        // tree view: toggled by a double click on the label
    kNodeLabelHovered = 8,    // tree view: mouse over the label this frame
    kNodeExpandHovered = 16,  // tree view: mouse over the expand box this frame
};

class NodeClass {
public:
    NodeClass();
    virtual ~NodeClass();

    // Virtual operations, in slot order.
    virtual void Shutdown();
    // Clears next, previous, flags, name id, name text, parent and pool; keeps kind, type id
    // and pass owner.
    virtual void Reset();
    virtual void Update(float frameTime, NodeClass* context);
    virtual void Render(NodeClass* context);
    virtual void OnKill();  // once per kill, before the node is marked dead
    // One script statement starting at token; returns the last token it used.
    virtual QuibClass* Command(QuibClass* token);
    // Tree-view mouse test of a leaf row (x, y, w, 20); h is not used.
    virtual void HitTest(float x, float y, float w, float h);
    // Draws the node's tree-view row; returns the y of the next row.
    virtual float DrawTreeRow(float x, float y);

    void SetFlag(uint32_t mask, bool on);
    bool HasFlag(uint32_t mask) const;  // any bit of mask set

    // Interns text in the name pool. A null text (or a full pool) leaves no name text and
    // keeps the old id.
    void SetName(const char* text);
    // Sets the id; for id > 0 the name text becomes the pool's text at that id, or null when
    // the id names no pooled text (small numbering ids).
    void SetNameId(int32_t id);
    const char* GetName() const;          // null without a name
    bool IsName(const char* text) const;  // exact, case-sensitive; false without a name
    bool HasNameId(int32_t id) const { return nameId == id; }

    // Hand the first statement of a script file / text to Command. Both always return false
    // (the statement's outcome is the Command's business); nothing happens without a script
    // manager.
    bool RunCommandFile(const char* fileName);
    bool RunCommandText(const char* text);

    // Fields, in order.
    NodeKind kind;
    TypeId typeId;
    NodeClass* next;       // sibling nearer the end of the parent's list
    NodeClass* previous;   // sibling nearer the head; null for the head
    NodeClass* passOwner;  // set by a list for the length of its own pass
    uint32_t flags;
    int32_t nameId;        // name pool offset (or a small numbering id); 0 = no name
    const char* nameText;  // pooled text, or null
    NodeListClass* parent;
    NodePool* pool;  // owning pool, or null when allocated by itself

    // Tree-view helpers shared with NodeListClass.
    static bool TreeRowOnScreen(float x, float y);
    void DrawTreeLabel(TreeViewCanvas* canvas, float x, float y) const;
    // The label's hover flag, and its selection toggle on a double click.
    void HitTestLabel(TreeViewCanvas* canvas, float x, float y, float w);
    // The row's own part of DrawTreeRow: its hit test, then its boxes and label where it is on
    // screen, with an expand box before the label for a list. False without a canvas.
    bool DrawTreeRowBoxes(float x, float y, bool expandBox);

    NodeClass(const NodeClass&) = delete;
    NodeClass& operator=(const NodeClass&) = delete;
};

// Creates a plain NodeClass reported to the tracking hook with the tag "NodeClass".
NodeClass* NewTrackedNode();
// Reports the node to the tracking hook, runs its destructor and frees it (null ignored).
void DeleteTrackedNode(NodeClass* node);
