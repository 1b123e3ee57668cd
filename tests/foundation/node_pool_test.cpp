/*
 * Checks NodePool, which keeps a free list of NodeClass objects, grows it in blocks, hands nodes
 * out with their pool field set and takes back only its own nodes. The fixture installs a counting
 * tracker so that each test can see how many NodeClass objects are alive.
 */
#include <gtest/gtest.h>

#include "foundation/memory_hooks.h"
#include "foundation/node_list_class.h"
#include "foundation/node_pool.h"

namespace {

class NodePoolTest : public ::testing::Test {
protected:
    void SetUp() override { SetMemoryTracker(&tracker); }
    void TearDown() override { SetMemoryTracker(nullptr); }
    CountingMemoryTracker tracker;
};

TEST_F(NodePoolTest, AcquireGrowsByBlocksAndReturnsCleanNodes)
{
    NodePool pool;
    pool.SetGrowBy(4);
    NodeClass* node = pool.Acquire();
    ASSERT_NE(node, nullptr);
    // With a grow-by of 4, the first Acquire makes four nodes and hands one out, leaving three
    // free.
    EXPECT_EQ(pool.FreeCount(), 3u);
    EXPECT_EQ(tracker.LiveCount("NodeClass"), 4);
    EXPECT_EQ(node->pool, &pool);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->nameId, 0);
    pool.Release(node);
    EXPECT_EQ(pool.FreeCount(), 4u);
}

TEST_F(NodePoolTest, ReleaseOfAForeignNodeChangesNothing)
{
    NodePool a;
    NodePool b;
    NodeClass* fromA = a.Acquire();
    const uint32_t freeA = a.FreeCount();
    const uint32_t freeB = b.FreeCount();
    b.Release(fromA);
    NodeClass loose;
    b.Release(&loose);
    b.Release(nullptr);
    // Neither pool's free count moves, because b refuses a node of a, a loose node and null.
    EXPECT_EQ(a.FreeCount(), freeA);
    EXPECT_EQ(b.FreeCount(), freeB);
    a.Release(fromA);
}

TEST_F(NodePoolTest, PooledChildrenAreRecycledThroughPurgeAndReused)
{
    NodePool pool;
    NodeListClass list;
    NodeClass* first = list.AcquireChildWithId(5, &pool);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.FindChildById(5), first);
    list.Kill(first);
    list.Update(0.0f, nullptr);
    EXPECT_EQ(list.firstChild, nullptr);
    EXPECT_EQ(pool.FreeCount(), 1u);
    // The end-of-pass purge sends the pooled child back to its pool and clears its dead flag.
    EXPECT_FALSE(first->HasFlag(kNodeDead));
    NodeClass* again = list.AcquireChildWithId(6, &pool);
    EXPECT_EQ(again, first);  // the same object, reused
    EXPECT_EQ(again->nameId, 6);
    EXPECT_EQ(tracker.LiveCount("NodeClass"), 1);
    list.Reset();
    // Reset also returns the pooled child instead of deleting it.
    EXPECT_EQ(pool.FreeCount(), 1u);
}

TEST_F(NodePoolTest, ReserveClearAndDestructorDeleteFreeNodes)
{
    {
        NodePool pool;
        pool.Grow(2);
        // Reserve fills the free list up to 5, counting the two already grown, and a grow-by of 0
        // reads back as 1.
        EXPECT_EQ(pool.Reserve(5, 0), 0);
        EXPECT_EQ(pool.FreeCount(), 5u);
        EXPECT_EQ(pool.GrowBy(), 1);
        EXPECT_EQ(tracker.LiveCount("NodeClass"), 5);
        pool.Clear();
        EXPECT_EQ(pool.FreeCount(), 0u);
        EXPECT_EQ(tracker.LiveCount("NodeClass"), 0);
        pool.Grow(3);
        // SetGrowBy returns what it was given, yet a negative value leaves GrowBy at 1.
        EXPECT_EQ(pool.SetGrowBy(-2), -2);
        EXPECT_EQ(pool.GrowBy(), 1);
    }
    // The pool's destructor deletes the three nodes grown after Clear.
    EXPECT_EQ(tracker.LiveTotal(), 0);
    EXPECT_EQ(tracker.UnknownDeletes(), 0);
}

}  // namespace
