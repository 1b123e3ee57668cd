/*
 * Drives NodeListClass, a doubly linked list of NodeClass children, through its pass, kill, reset
 * and search rules. AddChild links at the head, so Update and Render visit the newest child first.
 * Kill runs OnKill at once, sets kNodeDead and lowers childCount, while the node is unlinked and
 * deleted only by PurgeDead, which an Update pass runs when it ends. ProbeNode logs every update,
 * render, kill and delete into g_events so that each test can compare the exact order, and
 * CountingMemoryTracker counts live objects per class tag to show that nothing leaks.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/memory_hooks.h"
#include "foundation/name_pool.h"
#include "foundation/node_list_class.h"
#include "foundation/node_pool.h"
#include "tests/support/fake_script.h"

namespace {

// Shared log of node events in the order they happen; the fixture's SetUp clears it.
std::vector<std::string> g_events;

// A node that records what happens to it; optional actions run inside its Update.
class ProbeNode : public NodeClass {
public:
    // Registers its label as its name and reports itself to the memory tracker under the tag
    // ProbeNode, which the tests read back through LiveCount.
    explicit ProbeNode(const char* label, TypeId type = 0) : label(label)
    {
        typeId = type;
        SetName(label);
        MemTrackNew(this, sizeof(*this), "ProbeNode", kTrackLineObject);
    }
    // Only logs; the list decides when a node is deleted, so a delete entry marks the moment the
    // node is actually freed.
    ~ProbeNode() override { g_events.push_back("delete " + label); }
    // Logs first, then performs whichever actions the test armed, all on the list that owns this
    // node while that list is in the middle of its pass.
    void Update(float, NodeClass*) override
    {
        g_events.push_back("update " + label);
        if (killSelf) {
            parent->Kill(this);
        }
        if (killOther != nullptr) {
            parent->Kill(killOther);
        }
        if (resetParent) {
            parent->Reset();
        }
    }
    void Render(NodeClass*) override { g_events.push_back("render " + label); }
    void OnKill() override { g_events.push_back("kill " + label); }

    std::string label;
    bool killSelf = false;
    bool resetParent = false;
    NodeClass* killOther = nullptr;
};

class NodeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        NamePool::ResetEmpty();  // a full pool would leave the nodes nameless
        SetMemoryTracker(&tracker);
    }
    void TearDown() override { SetMemoryTracker(nullptr); }

    // Makes a tracked ProbeNode and links it at the head of the list, which then deletes it on
    // Reset, purge or destruction.
    ProbeNode* Add(NodeListClass& list, const char* label, TypeId type = 0)
    {
        ProbeNode* node = new ProbeNode(label, type);
        list.AddChild(node);
        return node;
    }
    // Collects labels from head to tail; an unnamed node shows as ?.
    static std::vector<std::string> Walk(const NodeListClass& list)
    {
        std::vector<std::string> labels;
        for (NodeClass* n = list.firstChild; n != nullptr; n = n->next) {
            labels.push_back(n->GetName() != nullptr ? n->GetName() : "?");
        }
        return labels;
    }
    // The list is consistent in both directions and every child names the list as parent.
    static void ExpectConsistent(const NodeListClass& list)
    {
        NodeClass* previous = nullptr;
        for (NodeClass* n = list.firstChild; n != nullptr; n = n->next) {
            EXPECT_EQ(n->previous, previous);
            EXPECT_EQ(n->parent, &list);
            previous = n;
        }
    }
    CountingMemoryTracker tracker;
};

TEST_F(NodeListTest, ChildrenAreVisitedNewestFirstAndFoundByType)
{
    NodeListClass list;
    Add(list, "A", 7);
    Add(list, "B", 7);
    ProbeNode* c = Add(list, "C", 7);
    // Three adds leave C at the head, so the pass visits C, then B, then A. FindChildByType with a
    // start node searches past that node, so starting from C it finds B.
    list.Update(0.016f, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"update C", "update B", "update A"}));
    EXPECT_EQ(list.FindChildByType(7), c);
    EXPECT_EQ(list.FindChildByType(7, c)->GetName(), std::string("B"));
    EXPECT_EQ(list.childCount, 3);
    EXPECT_EQ(list.kind, kNodeKindList);
    EXPECT_EQ(c->kind, kNodeKindPlain);
}

TEST_F(NodeListTest, SelfKillInUpdateIsFreedAtTheEndOfThatPassAndNotRendered)
{
    NodeListClass list;
    Add(list, "A");
    ProbeNode* b = Add(list, "B");
    b->killSelf = true;
    // B is the head and updates first. Its Kill runs OnKill at once, A still updates, and B is
    // deleted only after the pass, so the following Render no longer reaches it.
    list.Update(0.0f, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"update B", "kill B", "update A", "delete B"}));
    g_events.clear();
    list.Render(nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"render A"}));
    EXPECT_EQ(list.childCount, 1);
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 1);
}

TEST_F(NodeListTest, SiblingKilledBeforeItsTurnIsSkippedAndFreed)
{
    NodeListClass list;
    ProbeNode* a = Add(list, "A");
    ProbeNode* b = Add(list, "B");
    b->killOther = a;
    // B updates first and kills A before A's turn, so A gets no update and is deleted when the
    // pass ends.
    list.Update(0.0f, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"update B", "kill A", "delete A"}));
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"B"}));
}

TEST_F(NodeListTest, ChildLinkedDuringAPassWaitsForTheNextPass)
{
    class Spawner : public NodeClass {
    public:
        void Update(float, NodeClass*) override
        {
            g_events.push_back("update spawner");
            if (!spawned) {
                spawned = true;
                // The new child goes to the head, ahead of the node now being updated, so this
                // pass never reaches it; the next pass updates it first.
                parent->AddChild(new ProbeNode("late"));
            }
        }
        bool spawned = false;
    };
    NodeListClass list;
    list.AddChild(new Spawner);
    list.Update(0.0f, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"update spawner"}));
    g_events.clear();
    list.Update(0.0f, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"update late", "update spawner"}));
}

TEST_F(NodeListTest, ChildThatResetsItsListEndsThePassSafely)
{
    NodeListClass list;
    Add(list, "A");
    ProbeNode* b = Add(list, "B");
    b->resetParent = true;
    // Reset runs inside B's Update and deletes both children, A included, before A's turn; the
    // pass must still end with an empty list and nothing left alive.
    list.Update(0.0f, nullptr);
    EXPECT_EQ(list.firstChild, nullptr);
    EXPECT_EQ(list.childCount, 0);
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 0);
}

TEST_F(NodeListTest, LinkingCountsEveryLinkAndUnlinkNeverLowersIt)
{
    NodeListClass a;
    NodeListClass b;
    ProbeNode* x = Add(a, "X");
    Add(a, "Y");
    a.AddChild(x);  // already a child: moved to the head, counted again
    // X and Y plus the repeated link of X make 3, though only two nodes are linked.
    EXPECT_EQ(a.childCount, 3);
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"X", "Y"}));
    ExpectConsistent(a);
    b.AddChild(x);  // moved to another list
    EXPECT_EQ(b.childCount, 1);
    EXPECT_EQ(a.childCount, 3);
    EXPECT_EQ(x->parent, &b);
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"Y"}));
    ExpectConsistent(a);
    // Null and the list itself are refused without changing the count.
    a.AddChild(nullptr);
    a.AddChild(&a);
    EXPECT_EQ(a.childCount, 3);
}

TEST_F(NodeListTest, InsertBeforeAndAfterKeepBothDirectionsConsistent)
{
    NodeListClass list;
    Add(list, "A");
    ProbeNode* b = Add(list, "B");
    Add(list, "C");
    ProbeNode* n = new ProbeNode("N");
    // N lands between C and B, and B's previous now points at N.
    list.InsertBefore(b, n);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"C", "N", "B", "A"}));
    EXPECT_EQ(b->previous, n);
    ExpectConsistent(list);
    ProbeNode* m = new ProbeNode("M");
    list.InsertAfter(b, m);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"C", "N", "B", "M", "A"}));
    ExpectConsistent(list);
    ProbeNode* h = new ProbeNode("H");
    list.InsertBefore(list.firstChild, h);  // before the head: becomes the head
    EXPECT_EQ(list.firstChild, h);
    ExpectConsistent(list);
    // Three adds and three inserts make six links.
    EXPECT_EQ(list.childCount, 6);
}

TEST_F(NodeListTest, InsertNextToADeadOrForeignRefDoesNothing)
{
    NodeListClass list;
    NodeListClass other;
    ProbeNode* dead = Add(list, "D");
    ProbeNode* foreign = Add(other, "F");
    // D is now dead but stays linked, since no purge runs in this test, so it cannot serve as an
    // insert position.
    list.Kill(dead);
    const int32_t count = list.childCount;
    ProbeNode* n = new ProbeNode("N");
    list.InsertAfter(dead, n);
    list.InsertBefore(dead, n);
    list.InsertAfter(foreign, n);
    list.InsertBefore(foreign, n);
    EXPECT_EQ(list.childCount, count);
    EXPECT_EQ(n->parent, nullptr);
    // Linking N hands it to the list, so the list's destructor frees it.
    list.AddChild(n);
}

TEST_F(NodeListTest, KillIgnoresDeadNodesAndNodesOfOtherLists)
{
    NodeListClass list;
    NodeListClass other;
    ProbeNode* a = Add(list, "A");
    ProbeNode* f = Add(other, "F");
    list.Kill(a);
    list.Kill(a);  // a second kill before the purge
    list.Kill(f);  // not this list's child
    list.Kill(nullptr);
    // Only the first kill of A reaches OnKill; the second kill, the foreign node and null change
    // nothing.
    EXPECT_EQ(g_events, (std::vector<std::string>{"kill A"}));
    EXPECT_EQ(list.childCount, 0);
    EXPECT_EQ(other.childCount, 1);
    EXPECT_FALSE(f->HasFlag(kNodeDead));
    EXPECT_TRUE(a->HasFlag(kNodeDead));
    EXPECT_FALSE(list.IsLiveChild(a));
    EXPECT_EQ(list.FindChildByName("A"), nullptr);  // finders pass over the dead
    // The dead node stays linked until PurgeDead unlinks and deletes it.
    list.PurgeDead();
    EXPECT_EQ(list.firstChild, nullptr);
}

TEST_F(NodeListTest, KillByNameAndIdKillEveryMatchOnce)
{
    NodeListClass list;
    ProbeNode* first = Add(list, "twin");
    Add(list, "twin");
    Add(list, "other");
    list.Kill(first);
    // The first twin is already dead, so KillByName kills only the second, and OnKill runs once
    // per node.
    list.KillByName("twin");
    EXPECT_EQ(g_events, (std::vector<std::string>{"kill twin", "kill twin"}));
    EXPECT_EQ(list.childCount, 1);
    const int32_t otherId = NamePool::Find("other");
    // The ProbeNode constructor registered other through SetName, so Find gives the id that
    // KillById matches.
    list.KillById(otherId);
    EXPECT_EQ(list.childCount, 0);
    list.PurgeDead();
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 0);
}

TEST_F(NodeListTest, ResetDeletesEveryChildWithoutOnKillAndReturnsPooledOnes)
{
    NodePool pool;
    NodeListClass list;
    Add(list, "A");
    // Takes a node with id 0 from the pool, leaving the pool with no free node, and links it as a
    // child. It is not a ProbeNode, so it logs nothing.
    NodeClass* pooled = list.AcquireChildWithId(0, &pool);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pool.FreeCount(), 0u);
    Add(list, "B");
    list.Reset();
    // Reset walks from the head, B, then the pooled node, then A, and deletes without calling
    // OnKill. The pooled node goes back to its pool instead of being deleted, so FreeCount becomes
    // 1.
    EXPECT_EQ(g_events, (std::vector<std::string>{"delete B", "delete A"}));
    EXPECT_EQ(list.childCount, 0);
    EXPECT_EQ(list.firstChild, nullptr);
    EXPECT_EQ(pool.FreeCount(), 1u);
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 0);
}

TEST_F(NodeListTest, NestedResetFromAChildDestructorFreesNothingTwice)
{
    // A child whose destructor resets its parent list (twice, as a careless owner might):
    // the outer walk must still own the siblings it has not reached.
    class ResettingChild : public NodeClass {
    public:
        ResettingChild() { MemTrackNew(this, sizeof(*this), "ResettingChild", kTrackLineObject); }
        ~ResettingChild() override
        {
            parent->Reset();
            parent->Reset();
        }
    };
    NodeListClass list;
    Add(list, "A");
    list.AddChild(new ResettingChild);
    Add(list, "B");
    list.Reset();
    // The ResettingChild sits between B and A. When the outer Reset deletes it, its nested Resets
    // still leave each ProbeNode deleted exactly once, and resetGuard is back at 0 afterwards.
    EXPECT_EQ(g_events, (std::vector<std::string>{"delete B", "delete A"}));
    EXPECT_EQ(list.childCount, 0);
    EXPECT_EQ(list.resetGuard, 0);
    Add(list, "C");  // the list works afterwards
    list.Reset();
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 0);
    EXPECT_EQ(tracker.UnknownDeletes(), 0);
}

TEST_F(NodeListTest, DestructorDeletesTheWholeTreeChildrenFirst)
{
    {
        NodeListClass root;
        NodeListClass* inner = new NodeListClass;
        // Reports the inner list to the tracker so that LiveTotal covers it too.
        MemTrackNew(inner, sizeof(*inner), "NodeListClass", kTrackLineObject);
        root.AddChild(inner);
        Add(*inner, "leaf");
        Add(root, "top");
    }
    // The root's destructor deletes its head, top, first, then inner, whose own destructor deletes
    // leaf.
    EXPECT_EQ(g_events, (std::vector<std::string>{"delete top", "delete leaf"}));
    EXPECT_EQ(tracker.LiveTotal(), 0);
}

TEST_F(NodeListTest, CreateChildOperationsNameAndLinkTrackedNodes)
{
    NodeListClass list;
    NodeClass* named = list.CreateChildNamed("Alpha");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->IsName("Alpha"));
    // The node keeps both the id and the text, and the text is the pool's own copy for that id.
    EXPECT_EQ(named->nameText, NamePool::TextOf(named->nameId));
    EXPECT_EQ(list.FindChildByName("Alpha"), named);
    EXPECT_EQ(list.CreateChildNamed(nullptr), nullptr);
    NodeClass* numbered = list.CreateChildWithId(3);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(list.FindChildById(3), numbered);
    EXPECT_EQ(numbered->nameText, nullptr);  // a numbering id names no text
    EXPECT_EQ(numbered->GetName(), nullptr);
    EXPECT_EQ(tracker.LiveCount("NodeClass"), 2);
    // Without a pool there is nothing to acquire, so no child is made.
    EXPECT_EQ(list.AcquireChildWithId(1, nullptr), nullptr);
    list.Kill(named);
    list.PurgeDead();
    // PurgeDead deletes the killed named node, which leaves only the numbered one.
    EXPECT_EQ(tracker.LiveCount("NodeClass"), 1);
}

TEST_F(NodeListTest, BackwardFindersWalkTowardsTheHead)
{
    NodeListClass list;
    Add(list, "A", 5);
    ProbeNode* b = Add(list, "B", 5);
    ProbeNode* c = Add(list, "C", 6);
    // From the head alone without a start node.
    EXPECT_EQ(list.FindChildByTypeBackward(6), c);
    // Type 5 is on B and A, yet it is not found, because walking backward from the head reaches
    // nothing beyond C.
    EXPECT_EQ(list.FindChildByTypeBackward(5), nullptr);
    NodeClass* tail = list.LastChild();
    EXPECT_EQ(tail->GetName(), std::string("A"));
    // The start node is excluded: starting from A, which is itself type 5, the search returns B.
    EXPECT_EQ(list.FindChildByTypeBackward(5, tail), b);
    EXPECT_EQ(list.FindChildByNameBackward("C", tail), c);
    EXPECT_EQ(list.FindChildByKindBackward(kNodeKindPlain, b), c);
    // No child is a list, so a forward search by kind finds nothing.
    EXPECT_EQ(list.FindChildByKind(kNodeKindList), nullptr);
}

TEST_F(NodeListTest, NamesCompareExactlyAndUnnamedNodesMatchNothing)
{
    NodeClass node;
    for (const char* text : {"", "x", "Message Manager"}) {
        // An unnamed node matches no text, the empty string included.
        EXPECT_FALSE(node.IsName(text));
    }
    EXPECT_FALSE(node.IsName(nullptr));
    node.SetName("Timer");
    EXPECT_TRUE(node.IsName("Timer"));
    EXPECT_FALSE(node.IsName("timer"));
    EXPECT_TRUE(node.HasNameId(NamePool::Find("Timer")));
    const int32_t id = node.nameId;
    node.SetName(nullptr);
    EXPECT_EQ(node.nameText, nullptr);
    // Clearing the text with null keeps the old id.
    EXPECT_EQ(node.nameId, id);
    node.SetFlag(kNodeSelected | kNodeExpanded, true);
    EXPECT_TRUE(node.HasFlag(kNodeExpanded));
    node.SetFlag(kNodeExpanded, false);
    EXPECT_FALSE(node.HasFlag(kNodeExpanded));
    // HasFlag is true when any bit of the mask is set, so Selected alone is enough here.
    EXPECT_TRUE(node.HasFlag(kNodeSelected | kNodeDead));
}

TEST_F(NodeListTest, IdsOutsideThePoolNeverReadOutsideIt)
{
    NodeClass node;
    // Only the root id yields text. None of these ids matches M, because ResetEmpty left the root
    // empty.
    for (int32_t id : {NamePool::kRootId, 1048576, 1048580, 0x7FFFFFF0, 2, 9}) {
        node.SetNameId(id);
        EXPECT_FALSE(node.IsName("M"));
        const char* text = node.GetName();
        if (id == NamePool::kRootId) {
            EXPECT_NE(text, nullptr);  // the root's own text
        } else {
            EXPECT_EQ(text, nullptr) << id;
        }
    }
    node.SetName("");  // the empty name is the root record
    // The empty name maps to the root record, yet IsName still refuses it.
    EXPECT_FALSE(node.IsName(""));
}

TEST_F(NodeListTest, ClearAndDelStatementsThroughTheScript)
{
    NodeListClass list;
    Add(list, "twin");
    Add(list, "twin");
    Add(list, "keep");
    {
        FakeScript script({"Del", "twin"});
        QuibClass* result = list.Command(script.First());
        // Del kills every child with the following name and returns that name token.
        EXPECT_EQ(result, script.tokens[1]);
        EXPECT_EQ(list.childCount, 1);
        FakeScript nobody({"Del", "nobody"});
        // A name with no match still gives back its token and kills nothing.
        EXPECT_EQ(list.Command(nobody.First()), nobody.tokens[1]);
        EXPECT_EQ(list.childCount, 1);
        FakeScript other({"Other"});
        // An unknown statement comes back unchanged.
        EXPECT_EQ(list.Command(other.First()), other.First());
        FakeScript truncated({"Del"});
        // Del with no name token after it returns null.
        EXPECT_EQ(list.Command(truncated.First()), nullptr);
    }
    {
        FakeScript clear({"Clear"});
        g_events.clear();
        // Clear empties the list and returns the Clear token itself.
        EXPECT_EQ(list.Command(clear.First()), clear.First());
        EXPECT_EQ(list.childCount, 0);
        for (const std::string& e : g_events) {
            EXPECT_EQ(e.rfind("kill", 0), std::string::npos);  // no OnKill
        }
    }
    EXPECT_EQ(tracker.LiveCount("ProbeNode"), 0);
}

TEST_F(NodeListTest, StatementsDoNothingWithoutAScriptManager)
{
    NodeListClass list;
    Add(list, "A");
    QuibClass* token = reinterpret_cast<QuibClass*>(&list);  // never dereferenced
    // With no FakeScript alive, Command returns the token unread and changes nothing, and
    // RunCommandText returns false.
    EXPECT_EQ(list.Command(token), token);
    EXPECT_EQ(list.childCount, 1);
    EXPECT_FALSE(list.RunCommandText("Clear"));
    EXPECT_EQ(list.childCount, 1);
}

TEST_F(NodeListTest, CommandRunnersHandTheFirstStatementToCommandAndReturnFalse)
{
    NodeListClass list;
    Add(list, "A");
    // The FakeScript feeds the statements that reach Command and records each source it was asked
    // to run.
    FakeScript script({"Clear"});
    EXPECT_FALSE(list.RunCommandText("Clear"));
    EXPECT_EQ(list.childCount, 0);
    // Both runners return false even when the statement ran.
    EXPECT_FALSE(list.RunCommandFile("Commands.dat"));
    EXPECT_EQ(script.ranSources, (std::vector<std::string>{"text:Clear", "file:Commands.dat"}));
}

// What NewTracked reports: each object made, with its class tag, its size and the object line.
class RecordingTracker : public MemoryTracker {
public:
    struct Report {
        void* object;
        uint32_t size;
        std::string tag;
        int32_t line;
    };
    // Keeps every report; the tag is copied into a std::string, so it does not depend on the
    // caller's pointer afterwards.
    void TrackNew(void* object, uint32_t size, const char* classTag, int32_t line) override
    {
        reports.push_back({object, size, classTag, line});
    }
    std::vector<Report> reports;
};

// A type with constructor arguments and a string member, used to check that NewTracked forwards
// its arguments and reports sizeof(Pair).
struct Pair {
    Pair(int a, std::string b) : first(a), second(std::move(b)) {}
    int first;
    std::string second;
    char padding[40] = {};
};

TEST(NewTrackedTest, ReportsEachObjectWithItsTagSizeAndArguments)
{
    RecordingTracker tracker;
    SetMemoryTracker(&tracker);
    Pair* pair = NewTracked<Pair>("Pair", 7, std::string("seven"));
    NodeClass* node = NewTracked<NodeClass>("NodeClass");
    SetMemoryTracker(nullptr);
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pair->first, 7);
    EXPECT_EQ(pair->second, "seven");
    ASSERT_EQ(tracker.reports.size(), 2u);
    EXPECT_EQ(tracker.reports[0].object, pair);
    EXPECT_EQ(tracker.reports[0].size, sizeof(Pair));
    EXPECT_EQ(tracker.reports[0].tag, "Pair");
    EXPECT_EQ(tracker.reports[0].line, kTrackLineObject);
    EXPECT_EQ(tracker.reports[1].object, node);
    EXPECT_EQ(tracker.reports[1].size, sizeof(NodeClass));
    // Without a tracker the object is made all the same.
    Pair* untracked = NewTracked<Pair>("Pair", 1, std::string());
    ASSERT_NE(untracked, nullptr);
    EXPECT_EQ(tracker.reports.size(), 2u);
    delete untracked;
    delete node;
    delete pair;
}

}  // namespace
