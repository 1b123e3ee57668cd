#pragma once
// NodeListClass: a node owning an intrusive, newest-first list of children. The list deletes
// its children on purge (when dead), on Reset and in its destructor; a pooled child goes back
// to its pool instead. Users never delete a child: they kill it.
#include <cstdint>

#include "foundation/node_class.h"

class NodeListClass : public NodeClass {
public:
    NodeListClass();
    ~NodeListClass() override;  // deletes every child (the NodeListClass Reset)

    void Shutdown() override;                                   // the virtual Reset
    void Reset() override;                                      // deletes every child at once, without OnKill
    void Update(float frameTime, NodeClass* context) override;  // pass, then purge
    void Render(NodeClass* context) override;                   // pass, then purge
    QuibClass* Command(QuibClass* token) override;              // "Clear" and "Del" name
    void HitTest(float x, float y, float w, float h) override;
    float DrawTreeRow(float x, float y) override;
    // Makes the object CreateChildWithId / CreateChildNamed link in: a tracked plain node.
    virtual NodeClass* NewChild();
    // Frees a child that has no pool (null ignored).
    virtual void DeleteChild(NodeClass* node);

    // Linking. A node that has a parent is first unlinked from it (that count unchanged);
    // this list's count then rises by one.
    void AddChild(NodeClass* node);                     // at the head
    void InsertAfter(NodeClass* ref, NodeClass* node);  // ref: a live child of this list
    void InsertBefore(NodeClass* ref, NodeClass* node);
    void Unlink(NodeClass* node);  // out of the list, not deleted, count unchanged

    // Deferred deletion. Kill ignores null, dead nodes and nodes of other lists.
    void Kill(NodeClass* node);
    void KillById(int32_t nameId);
    void KillByName(const char* name);
    void PurgeDead();  // frees the dead children now

    bool IsLiveChild(const NodeClass* node) const;

    NodeClass* CreateChildWithId(int32_t nameId);
    NodeClass* CreateChildNamed(const char* name);                  // null for a null name
    NodeClass* AcquireChildWithId(int32_t nameId, NodePool* pool);  // null without a pool

    // Finders: the first live child that matches, starting after `after` (or at the head).
    // Walk a list by passing the node found last.
    NodeClass* FindChildById(int32_t nameId, NodeClass* after = nullptr) const;
    NodeClass* FindChildByName(const char* name, NodeClass* after = nullptr) const;
    NodeClass* FindChildByKind(NodeKind kind, NodeClass* after = nullptr) const;
    NodeClass* FindChildByType(TypeId typeId, NodeClass* after = nullptr) const;
    // Backward twins: start at after's previous sibling; without after they examine the
    // head alone (it has no previous sibling).
    NodeClass* FindChildByIdBackward(int32_t nameId, NodeClass* after = nullptr) const;
    NodeClass* FindChildByNameBackward(const char* name, NodeClass* after = nullptr) const;
    NodeClass* FindChildByKindBackward(NodeKind kind, NodeClass* after = nullptr) const;
    NodeClass* FindChildByTypeBackward(TypeId typeId, NodeClass* after = nullptr) const;
    // The oldest child (the tail), for walks from the oldest with the backward finders.
    NodeClass* LastChild() const;

    // Fields after the NodeClass part, in order.
    uint8_t resetGuard;     // set while Reset runs
    NodeClass* firstChild;  // the head: the newest child
    int32_t childCount;     // +1 per link, -1 per kill, 0 after Reset

private:
    uint32_t resetCount;   // lets a pass notice that a child reset the list under it
    void ResetChildren();  // the non-virtual NodeListClass Reset
    void FreeChild(NodeClass* node);
    template <typename Visit>
    void RunPass(NodeClass* context, Visit visit);
};
