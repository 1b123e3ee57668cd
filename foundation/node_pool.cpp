/*
 * Keeps a singly linked free list of plain nodes threaded through their next fields. PushNew fills
 * it from NewNode, Acquire pops the head (growing by growBy when empty) and resets it, and Release
 * pushes a node of this pool back. The pool keeps no record of nodes it has handed out, so Clear
 * and the destructor delete only the nodes currently on the free list.
 */
#include "foundation/node_pool.h"

#include "foundation/node_class.h"

NodePool::NodePool() : freeCount(0), growBy(1), freeHead(nullptr) {}

NodePool::~NodePool()
{
    Clear();
}

NodeClass* NodePool::NewNode()
{
    return NewTrackedNode();
}

void NodePool::DeleteNode(NodeClass* node)
{
    DeleteTrackedNode(node);
}

void NodePool::PushNew(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        NodeClass* node = NewNode();
        // A failed allocation stops the fill early, so freeCount counts only the nodes actually
        // made.
        if (node == nullptr) {
            return;
        }
        node->pool = this;
        node->next = freeHead;
        freeHead = node;
        ++freeCount;
    }
}

NodeClass* NodePool::Acquire()
{
    if (freeHead == nullptr) {
        PushNew(growBy);
        if (freeHead == nullptr) {
            return nullptr;
        }
    }
    NodeClass* node = freeHead;
    freeHead = node->next;
    --freeCount;
    node->Reset();
    node->pool = this;
    return node;
}

void NodePool::Release(NodeClass* node)
{
    if (node == nullptr || node->pool != this) {
        return;
    }
    node->next = freeHead;
    freeHead = node;
    ++freeCount;
}

int32_t NodePool::Reserve(int32_t count, int32_t newGrowBy)
{
    Clear();
    PushNew(count);
    growBy = newGrowBy < 1 ? 1 : newGrowBy;
    return newGrowBy;
}

void NodePool::Grow(int32_t count)
{
    PushNew(count);
}

void NodePool::Clear()
{
    while (freeHead != nullptr) {
        NodeClass* node = freeHead;
        freeHead = node->next;
        DeleteNode(node);
    }
    freeCount = 0;
}

int32_t NodePool::SetGrowBy(int32_t n)
{
    growBy = n < 1 ? 1 : n;
    return n;
}
