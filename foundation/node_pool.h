#pragma once
// NodePool: a recycling free list of plain NodeClass objects. A list hands a child whose
// pool field is set back to that pool instead of deleting it. The pool must outlive every
// list that still holds one of its nodes.
#include <cstdint>

class NodeClass;

class NodePool {
public:
    NodePool();
    virtual ~NodePool();  // deletes every free node

    virtual NodeClass* NewNode();              // a tracked plain NodeClass
    virtual void DeleteNode(NodeClass* node);  // tracked delete (null ignored)

    // A node from the free list (growing it by grow-by when empty), Reset, pool field set.
    // Returned unlinked and unnamed.
    NodeClass* Acquire();
    // Takes back a node of this pool; a node of another pool is left as it is.
    void Release(NodeClass* node);
    // Deletes the free nodes, creates count new ones, sets grow-by; returns growBy as given.
    int32_t Reserve(int32_t count, int32_t growBy);
    void Grow(int32_t count);
    void Clear();                  // deletes every free node
    int32_t SetGrowBy(int32_t n);  // grow-by becomes max(n, 1); returns n as given

    uint32_t FreeCount() const { return freeCount; }
    int32_t GrowBy() const { return growBy; }

    // Fields, in order.
    uint32_t freeCount;
    int32_t growBy;       // at least 1
    NodeClass* freeHead;  // free nodes linked through their next field

    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

private:
    void PushNew(int32_t count);
};
