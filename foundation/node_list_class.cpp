/*
 * Keeps children in a doubly linked list headed by firstChild, with new children put at the head.
 * Update and Render walk this list in order and skip dead children. Kill only marks a child and
 * lowers childCount; PurgeDead unlinks and frees the dead after each pass, so a child may kill
 * itself or a sibling during its own turn. A freed child goes back to its pool when it has one,
 * and is otherwise deleted through the tracking hook. resetCount lets a pass notice that a child
 * reset the whole list. There are also searches in both directions and the list's tree-view row.
 */
#include "foundation/node_list_class.h"

#include "foundation/memory_hooks.h"
#include "foundation/name_pool.h"
#include "foundation/node_pool.h"
#include "foundation/script_hooks.h"
#include "foundation/tree_view.h"

NodeListClass::NodeListClass() : resetGuard(0), firstChild(nullptr), childCount(0), resetCount(0)
{
    // The base constructor has already set the plain kind; this overwrites it.
    kind = kNodeKindList;
}

NodeListClass::~NodeListClass()
{
    // A virtual Reset called here would not reach a derived class, whose part is already
    // destroyed, so the children are freed directly.
    ResetChildren();
}

void NodeListClass::Shutdown()
{
    // Goes through the virtual Reset so that a derived Reset runs.
    Reset();
}

void NodeListClass::Reset()
{
    ResetChildren();
}

void NodeListClass::ResetChildren()
{
    // A Reset reached again from inside a child's destructor must not free what the outer
    // walk still holds; only the outermost call clears the guard.
    if (resetGuard != 0) {
        return;
    }
    resetGuard = 1;
    // A pass notes resetCount before each visit, so a reset from inside a child, for example 3
    // before and 4 after, stops that pass.
    ++resetCount;
    NodeClass* child = firstChild;
    // The list is detached before freeing, so searches made while the children are being destroyed
    // find nothing.
    firstChild = nullptr;
    while (child != nullptr) {
        NodeClass* following = child->next;
        FreeChild(child);
        child = following;
    }
    firstChild = nullptr;
    childCount = 0;
    resetGuard = 0;
}

template <typename Visit>
void NodeListClass::RunPass(NodeClass* context, Visit visit)
{
    // With no context the list owns its own pass; otherwise it takes on the context's pass owner.
    // The children get the same context, not this list.
    passOwner = context != nullptr ? context->passOwner : this;
    NodeClass* child = firstChild;
    while (child != nullptr) {
        NodeClass* following = child->next;  // read first: the child may die in its turn
        if (!child->HasFlag(kNodeDead)) {
            const uint32_t resetsBefore = resetCount;
            visit(child);
            if (resetCount != resetsBefore) {
                break;  // the child reset this list: `following` is gone
            }
        }
        child = following;
    }
    // Freeing waits until the walk ends, so no pointer the walk holds is freed. A child killed
    // before its turn is skipped when the walk reaches it.
    PurgeDead();
    passOwner = nullptr;
}

void NodeListClass::Update(float frameTime, NodeClass* context)
{
    RunPass(context, [frameTime, context](NodeClass* child) { child->Update(frameTime, context); });
}

void NodeListClass::Render(NodeClass* context)
{
    RunPass(context, [context](NodeClass* child) { child->Render(context); });
}

QuibClass* NodeListClass::Command(QuibClass* token)
{
    ScriptHooks* script = GetScriptHooks();
    if (script == nullptr || token == nullptr) {
        return token;
    }
    // "Clear" uses one token. "Del" uses two and returns null when the name token is missing. An
    // unknown word is returned unchanged.
    if (script->TokenIs(token, "Clear")) {
        Reset();
        return token;
    }
    if (script->TokenIs(token, "Del")) {
        QuibClass* nameToken = script->NextToken(token, false);
        if (nameToken == nullptr) {
            return nullptr;
        }
        KillByName(script->GetString(nameToken));
        return nameToken;
    }
    return token;
}

NodeClass* NodeListClass::NewChild()
{
    NodeClass* node = NewTrackedNode();
    if (node != nullptr) {
        node->Reset();
    }
    return node;
}

void NodeListClass::DeleteChild(NodeClass* node)
{
    DeleteTrackedNode(node);
}

void NodeListClass::FreeChild(NodeClass* node)
{
    // Pooled nodes go back to their pool; only nodes made by themselves go through the tracking
    // hook.
    if (node->pool != nullptr) {
        node->pool->Release(node);
    } else {
        DeleteChild(node);
    }
}

void NodeListClass::AddChild(NodeClass* node)
{
    if (node == nullptr || node == this) {
        return;
    }
    // A node already in a list, this one included, is unlinked first, so AddChild also moves an
    // existing child to the head.
    if (node->parent != nullptr) {
        node->parent->Unlink(node);
    }
    node->previous = nullptr;
    // Children are pushed at the head: adding a, b, c gives the order c, b, a, which is also the
    // order a pass visits them.
    node->next = firstChild;
    if (firstChild != nullptr) {
        firstChild->previous = node;
    }
    firstChild = node;
    node->parent = this;
    ++childCount;
}

void NodeListClass::InsertAfter(NodeClass* ref, NodeClass* node)
{
    // The reference must be a live child of this list; a dead one is about to be freed at the
    // purge.
    if (ref == nullptr || node == nullptr || ref == node || node == this || !IsLiveChild(ref)) {
        return;
    }
    if (node->parent != nullptr) {
        node->parent->Unlink(node);
    }
    node->previous = ref;
    node->next = ref->next;
    if (ref->next != nullptr) {
        ref->next->previous = node;
    }
    ref->next = node;
    node->parent = this;
    ++childCount;
}

void NodeListClass::InsertBefore(NodeClass* ref, NodeClass* node)
{
    if (ref == nullptr || node == nullptr || ref == node || node == this || !IsLiveChild(ref)) {
        return;
    }
    if (node->parent != nullptr) {
        node->parent->Unlink(node);
    }
    node->next = ref;
    node->previous = ref->previous;
    if (ref->previous != nullptr) {
        ref->previous->next = node;
    } else {
        // Inserting before the head makes the new node the head.
        firstChild = node;
    }
    ref->previous = node;
    node->parent = this;
    ++childCount;
}

void NodeListClass::Unlink(NodeClass* node)
{
    // Unlink leaves the node's own next and previous as they were and does not change childCount.
    if (node == nullptr || node->parent != this) {
        return;
    }
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    } else {
        firstChild = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    }
    node->parent = nullptr;
}

void NodeListClass::Kill(NodeClass* node)
{
    // A second kill before the purge would run OnKill again and lower the count twice; a
    // node of another list is not this list's to count.
    if (node == nullptr || node->parent != this || node->HasFlag(kNodeDead)) {
        return;
    }
    node->OnKill();
    node->SetFlag(kNodeDead, true);
    // The count drops at the kill, not at the purge, so PurgeDead does not lower it again.
    --childCount;
}

void NodeListClass::KillById(int32_t id)
{
    NodeClass* child = firstChild;
    while (child != nullptr) {
        NodeClass* following = child->next;
        // Unnamed children have id 0, so KillById(0) kills every child that has no name.
        if (child->nameId == id) {
            Kill(child);
        }
        child = following;
    }
}

void NodeListClass::KillByName(const char* name)
{
    if (name == nullptr) {
        return;
    }
    NodeClass* child = firstChild;
    while (child != nullptr) {
        NodeClass* following = child->next;
        // IsName is false for an unnamed child, so those children are never killed by name.
        if (child->IsName(name)) {
            Kill(child);
        }
        child = following;
    }
}

void NodeListClass::PurgeDead()
{
    if (resetGuard != 0) {
        return;  // the Reset under way frees every child anyway
    }
    NodeClass* child = firstChild;
    while (child != nullptr) {
        NodeClass* following = child->next;
        if (child->HasFlag(kNodeDead)) {
            Unlink(child);
            child->SetFlag(kNodeDead, false);
            FreeChild(child);
        }
        child = following;
    }
}

bool NodeListClass::IsLiveChild(const NodeClass* node) const
{
    return node != nullptr && node->parent == this && !node->HasFlag(kNodeDead);
}

NodeClass* NodeListClass::CreateChildWithId(int32_t id)
{
    NodeClass* node = NewChild();
    if (node == nullptr) {
        return nullptr;
    }
    node->SetNameId(id);
    if (node != this) {
        AddChild(node);
    }
    return node;
}

NodeClass* NodeListClass::CreateChildNamed(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    int32_t id = 0;
    // When the pool is full, Register gives a null text and leaves id at 0, so the child is still
    // made, but without a name.
    const char* text = NamePool::Register(name, &id);
    NodeClass* node = CreateChildWithId(id);
    if (node != nullptr) {
        node->nameText = text;
    }
    return node;
}

NodeClass* NodeListClass::AcquireChildWithId(int32_t id, NodePool* fromPool)
{
    // A null pool, or one that gives no node, returns null and adds nothing.
    if (fromPool == nullptr) {
        return nullptr;
    }
    NodeClass* node = fromPool->Acquire();
    if (node == nullptr) {
        return nullptr;
    }
    node->SetNameId(id);
    AddChild(node);
    return node;
}

namespace {

template <typename Match>
NodeClass* FindForward(NodeClass* head, NodeClass* after, Match match)
{
    // Passing the last match as after continues the search, so repeated calls visit every match
    // from the head toward the tail.
    for (NodeClass* child = after != nullptr ? after->next : head; child != nullptr; child = child->next) {
        if (!child->HasFlag(kNodeDead) && match(child)) {
            return child;
        }
    }
    return nullptr;
}

template <typename Match>
NodeClass* FindBackward(NodeClass* head, NodeClass* after, Match match)
{
    NodeClass* child = after != nullptr ? after->previous : head;
    if (after == nullptr && child != nullptr) {
        // From the head there is nothing further back: only the head itself is examined.
        return !child->HasFlag(kNodeDead) && match(child) ? child : nullptr;
    }
    // With after set, the walk goes toward the head: in a, b, c, an after of c examines b, then a.
    for (; child != nullptr; child = child->previous) {
        if (!child->HasFlag(kNodeDead) && match(child)) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

NodeClass* NodeListClass::FindChildById(int32_t id, NodeClass* after) const
{
    return FindForward(firstChild, after, [id](NodeClass* n) { return n->nameId == id; });
}

NodeClass* NodeListClass::FindChildByName(const char* name, NodeClass* after) const
{
    return FindForward(firstChild, after, [name](NodeClass* n) { return n->IsName(name); });
}

NodeClass* NodeListClass::FindChildByKind(NodeKind k, NodeClass* after) const
{
    return FindForward(firstChild, after, [k](NodeClass* n) { return n->kind == k; });
}

NodeClass* NodeListClass::FindChildByType(TypeId t, NodeClass* after) const
{
    return FindForward(firstChild, after, [t](NodeClass* n) { return n->typeId == t; });
}

NodeClass* NodeListClass::FindChildByIdBackward(int32_t id, NodeClass* after) const
{
    return FindBackward(firstChild, after, [id](NodeClass* n) { return n->nameId == id; });
}

NodeClass* NodeListClass::FindChildByNameBackward(const char* name, NodeClass* after) const
{
    return FindBackward(firstChild, after, [name](NodeClass* n) { return n->IsName(name); });
}

NodeClass* NodeListClass::FindChildByKindBackward(NodeKind k, NodeClass* after) const
{
    return FindBackward(firstChild, after, [k](NodeClass* n) { return n->kind == k; });
}

NodeClass* NodeListClass::FindChildByTypeBackward(TypeId t, NodeClass* after) const
{
    return FindBackward(firstChild, after, [t](NodeClass* n) { return n->typeId == t; });
}

NodeClass* NodeListClass::LastChild() const
{
    NodeClass* child = firstChild;
    // Dead children are still linked until the purge, so the node returned may be one that has
    // been killed.
    while (child != nullptr && child->next != nullptr) {
        child = child->next;
    }
    return child;
}

void NodeListClass::HitTest(float x, float y, float w, float)
{
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    if (canvas == nullptr) {
        return;
    }
    // The first kTreeIndent of the row is the expand box. Expanding clears the selection;
    // collapsing leaves it as it was.
    if (canvas->MouseInRect(x, y, kTreeIndent, kTreeRowHeight)) {
        SetFlag(kNodeExpandHovered, true);
        if (canvas->MouseDoubleClicked()) {
            SetFlag(kNodeExpanded, !HasFlag(kNodeExpanded));
            if (HasFlag(kNodeExpanded)) {
                SetFlag(kNodeSelected, false);
            }
        }
    } else {
        SetFlag(kNodeExpandHovered, false);
    }
    // The label test is moved past the expand box, so one click position never hits both.
    HitTestLabel(canvas, x + kTreeIndent, y, w - kTreeIndent);
}

float NodeListClass::DrawTreeRow(float x, float y)
{
    if (!DrawTreeRowBoxes(x, y, true)) {
        return y;
    }
    float nextY = y + kTreeRowHeight;
    if (HasFlag(kNodeExpanded)) {
        // Each child returns the y below its own rows, so an expanded child list pushes later rows
        // down. With a row height of 20, a list at y 0 with two leaf children returns 60. Dead
        // children are drawn as well.
        for (NodeClass* child = firstChild; child != nullptr; child = child->next) {
            nextY = child->DrawTreeRow(x + kTreeIndent, nextY);
        }
    }
    return nextY;
}
