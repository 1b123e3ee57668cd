// The per-frame driver: phase order, spawning in the same and the next frame, replacement
// children and their results, death callbacks, leave requests and misuse.
#include <gtest/gtest.h>

#include <string>

#include "foundation/frame_clock.h"
#include "tests/support/state_test_support.h"

using Tree = EnteredRoot;

// In one Run the child is entered, runs Main, returns 5 and is destroyed before Root's Main, so
// Root already reads 5 in that frame.
TEST(StateDriver, ChildEndingInItsFirstRunIsDeletedInTheSameFrame)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    // A Main that returns zero or more ends the state; Root's -1 keeps it running.
    c->main = [] {
        return 5;
    };
    t.root.main = [&] {
        trace.Add("Root:sees=" + std::to_string(t.root.GetChildReturn()));
        return -1;
    };
    t.root.Run();
    // The leave hooks run first, then the parent hears the result, then the destructor runs, all
    // before Root:Main.
    EXPECT_EQ(trace.Take(), "C:EnterOnce Root:ChildEnterOnce C:Enter C:FirstMain C:Main C:FirstLeave C:Leave "
                            "Root:ChildLeaveOnce C:LeaveOnce Root:ChildReturn=5 C:~ Root:Main Root:sees=5");
    EXPECT_EQ(t.root.GetChild(), nullptr);
    // The final result stays readable for the whole next frame, then it is gone.
    t.root.Run();
    EXPECT_EQ(trace.Take(), "Root:Main Root:sees=5");
    t.root.Run();
    EXPECT_EQ(trace.Take(), "Root:Main Root:sees=-1");
}

// Each case pins which value reaches the parent. Main's 5 survives a default leave only within the
// same frame, and a later default leave gives 0. A leave hook can return its own value, and a
// death return overrides both.
TEST(StateDriver, ChildResultFollowsLeaveAndDeathReturn)
{
    struct Case {
        const char* what;
        int leaveMode;                   // 0 default Leave, 1 default Leave a frame later, 2 Leave returns 7
        int deathReturn1, deathReturn2;  // -2: not called
        int expected;
    };
    const Case cases[] = {
        {"Main and default Leave in one frame", 0, -2, -2, 5}, {"default Leave in a later frame", 1, -2, -2, 0},
        {"Leave gives its own result", 2, -2, -2, 7},          {"death return wins", 0, 9, -2, 9},
        {"death return cleared again", 0, 9, -1, 5},           {"death return over a later leave", 1, 4, -2, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Tree t;
        TestState* c = SpawnChild(t.root, "C");
        c->main = [] {
            return 5;
        };
        int leaves = 0;
        // c is captured by value and k by reference. Mode 1 returns -1 on the first call, which
        // keeps the child in its leave phase for one more frame, then falls back to BaseLeave.
        c->leave = [&, c] {
            if (k.leaveMode == 2) {
                return 7;
            }
            if (k.leaveMode == 1 && leaves++ == 0) {
                return -1;
            }
            return c->BaseLeave();
        };
        // -2 here means SetDeathReturn is not called. Setting 9 and then -1 gives back Main's 5,
        // so -1 clears a death return.
        if (k.deathReturn1 != -2) {
            c->SetDeathReturn(k.deathReturn1);
        }
        if (k.deathReturn2 != -2) {
            c->SetDeathReturn(k.deathReturn2);
        }
        // At most four frames are run, stopping as soon as the child is gone; the result must
        // appear between ChildReturn and C:~.
        for (int frame = 0; frame < 4 && t.root.GetChild() != nullptr; ++frame) {
            t.root.Run();
        }
        EXPECT_EQ(t.root.GetChild(), nullptr);
        EXPECT_NE(trace.Join().find("Root:ChildReturn=" + std::to_string(k.expected) + " C:~"), std::string::npos)
            << trace.Join();
    }
}

// A child spawned inside the parent's Main starts after Root:Main in the same Run. With nextFrame
// set, it starts in the next Run instead, ahead of Root:Main.
TEST(StateDriver, ChildSpawnedInMainRunsThisFrameUnlessNextFrame)
{
    for (bool nextFrame : {false, true}) {
        SCOPED_TRACE(nextFrame ? "next frame" : "same frame");
        Tree t;
        // The flag makes sure only one child is spawned across both Runs.
        bool spawned = false;
        t.root.main = [&] {
            if (!spawned) {
                SpawnChild(t.root, "C", nextFrame);
            }
            spawned = true;
            return -1;
        };
        t.root.Run();
        const std::string childFrame = "C:EnterOnce Root:ChildEnterOnce C:Enter C:FirstMain C:Main";
        if (nextFrame) {
            EXPECT_EQ(trace.Take(), "Root:Main");
            t.root.Run();
            EXPECT_EQ(trace.Take(), childFrame + " Root:Main");
        } else {
            EXPECT_EQ(trace.Take(), "Root:Main " + childFrame);
        }
    }
}

// Spawning over a running child returns 2 and parks the new state as pending. It also asks the old
// child to leave at once. In the next Run A ends with its death return 3, which Root's Main reads.
// B then starts after Root:Main, or one Run later when nextFrame is set.
TEST(StateDriver, ReplacementTakesOverWhenTheChildEnds)
{
    for (bool nextFrame : {false, true}) {
        SCOPED_TRACE(nextFrame ? "next frame" : "same frame");
        Tree t;
        TestState* a = SpawnChild(t.root, "A");
        t.root.Run();
        trace.Take();
        a->SetDeathReturn(3);
        int seenInMain = -2;
        t.root.main = [&] {
            seenInMain = t.root.GetChildReturn();
            return -1;
        };
        auto* b = new TestState("B");
        // The return codes are 2 for a replacement, 1 for a pre-entry child and 0 for a refusal.
        EXPECT_EQ(t.root.SpawnState(b, nextFrame, false), 2);
        EXPECT_EQ(t.root.GetPendingChild(), b);
        EXPECT_EQ(trace.Take(), "A:OnLeaveRequest");
        t.root.Run();
        const std::string ending =
            "A:FirstLeave A:Leave Root:ChildLeaveOnce A:LeaveOnce Root:ChildReturn=3 A:~ Root:Main";
        const std::string bStarts = "B:EnterOnce Root:ChildEnterOnce B:Enter B:FirstMain B:Main";
        EXPECT_EQ(t.root.GetChild(), b);
        EXPECT_EQ(seenInMain, 3);
        if (nextFrame) {
            EXPECT_EQ(trace.Take(), ending);
            t.root.Run();
            EXPECT_EQ(trace.Take(), bStarts + " Root:Main");
        } else {
            EXPECT_EQ(trace.Take(), ending + " " + bStarts);
        }
    }
}

// keepWhenReplaced stops the pending replacement from asking A to leave. A runs Main every frame
// until it returns 1 itself, and B takes over in that same frame.
TEST(StateDriver, KeptChildRunsOnUntilItEndsItself)
{
    Tree t;
    TestState* a = SpawnChild(t.root, "A");
    a->keepWhenReplaced = 1;
    bool finish = false;
    a->main = [&] {
        return finish ? 1 : -1;
    };
    t.root.Run();
    auto* b = new TestState("B");
    t.root.SpawnState(b, false, false);
    trace.Take();
    t.root.Run();
    EXPECT_EQ(trace.Take(), "A:Main Root:Main");
    finish = true;
    t.root.Run();
    EXPECT_EQ(t.root.GetChild(), b);
    EXPECT_NE(trace.Take().find("Root:ChildReturn=1 A:~ Root:Main B:EnterOnce"), std::string::npos);
}

// With A kept running, B stays pending. A second spawn deletes B, makes C pending and logs one
// warning, which is not counted as a quit.
TEST(StateDriver, SecondReplacementDeletesTheFirstWithAWarning)
{
    Tree t;
    SpawnChild(t.root, "A")->keepWhenReplaced = 1;
    t.root.Run();
    bool bGone = false;
    auto* b = new TestState("B");
    b->destroyed = &bGone;
    t.root.SpawnState(b, false, false);
    auto* c = new TestState("C");
    t.root.SpawnState(c, false, false);
    EXPECT_TRUE(bGone);
    EXPECT_EQ(t.root.GetPendingChild(), c);
    EXPECT_EQ(t.log.Count("STATE WARNING Attempted to spawn 2 states on Root\n"), 1);
    EXPECT_EQ(t.log.quits, 0);
}

namespace {
// Counts calls so the test can check the plain callback ran exactly once.
int plainDeaths = 0;
void PlainDeath()
{
    ++plainDeaths;
    trace.Add("death");
}
void ObjectDeath(void* object)
{
    // object is the label array passed to SetDeathCallback, read as a C string.
    trace.Add(std::string("death(") + static_cast<char*>(object) + ")");
}
}  // namespace

// Both kinds of callback can be set on one state. They run after LeaveOnce and before the parent's
// ChildReturn, so the parent hears of the end last.
TEST(StateDriver, DeathCallbacksRunBeforeTheParentHearsOfTheEnd)
{
    Tree t;
    char label[] = "obj";
    TestState* c = SpawnChild(t.root, "C");
    c->main = [] {
        return 2;
    };
    c->SetDeathCallback(PlainDeath);
    c->SetDeathCallback(ObjectDeath, label);
    plainDeaths = 0;
    t.root.Run();
    EXPECT_NE(trace.Take().find("C:LeaveOnce death death(obj) Root:ChildReturn=2 C:~"), std::string::npos);
    EXPECT_EQ(plainDeaths, 1);

    // An object callback without its object is not called.
    TestState* d = SpawnChild(t.root, "D");
    d->main = [] {
        return 2;
    };
    // With a null object the object callback is skipped, and no death entry appears at all.
    d->SetDeathCallback(ObjectDeath, nullptr);
    t.root.Run();
    EXPECT_EQ(trace.Take().find("death"), std::string::npos);
}

// A leave request on the root reaches A and G, yet the root itself stays ST_CURRENT while A moves
// to ST_LEAVE. In the next Run the deepest state ends first, and each reports 0.
TEST(StateDriver, RootPassesLeaveRequestsDownAndStaysCurrent)
{
    Tree t;
    TestState* a = SpawnChild(t.root, "A");
    t.root.Run();
    SpawnChild(*a, "G");
    t.root.Run();
    trace.Take();
    ASSERT_TRUE(t.root.HasRunningChild());

    t.root.RequestLeave();
    EXPECT_EQ(trace.Take(), "Root:OnLeaveRequest A:OnLeaveRequest G:OnLeaveRequest");
    EXPECT_EQ(t.root.GetInternalState(), ST_CURRENT);
    EXPECT_EQ(a->GetInternalState(), ST_LEAVE);

    // The grandchild goes first, then its parent, all within one frame.
    t.root.Run();
    EXPECT_EQ(trace.Take(), "G:FirstLeave G:Leave A:ChildLeaveOnce G:LeaveOnce A:ChildReturn=0 G:~ "
                            "A:FirstLeave A:Leave Root:ChildLeaveOnce A:LeaveOnce Root:ChildReturn=0 A:~ "
                            "Root:Main");
    EXPECT_FALSE(t.root.HasRunningChild());
    EXPECT_EQ(t.root.GetInternalState(), ST_CURRENT);
}

// A state asked to leave before it ever ran gets no Enter, Main or leave hooks of its own; only
// the parent's ChildLeaveOnce runs. The result is 0, because the -1 death return only clears.
TEST(StateDriver, StateAskedToLeaveBeforeItsFirstRunSkipsItsLeavePhases)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    c->SetDeathReturn(-1);
    c->RequestLeave();
    EXPECT_EQ(trace.Take(), "C:OnLeaveRequest");
    t.root.Run();
    EXPECT_EQ(trace.Take(), "Root:ChildLeaveOnce Root:ChildReturn=0 C:~ Root:Main");
}

TEST(StateDriver, DetachedChildDoesNotCountAsRunning)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    EXPECT_TRUE(t.root.HasRunningChild());
    // A detached child is still the child but no longer counts for HasRunningChild.
    c->detached = 1;
    EXPECT_FALSE(t.root.HasRunningChild());
}

// With canRun false, C stays in ST_ENTER and repeats Enter each frame without Main. With canLeave
// false, it stays ST_CURRENT after Main returned 1, and RequestLeave returns 0. Once canLeave is
// true, one Run ends it.
TEST(StateDriver, CanRunAndCanLeaveHoldTheirState)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    c->canRun = false;
    t.root.Run();
    t.root.Run();
    EXPECT_EQ(trace.Take(), "C:EnterOnce Root:ChildEnterOnce C:Enter Root:Main C:Enter Root:Main");
    EXPECT_EQ(c->GetInternalState(), ST_ENTER);
    c->canRun = true;
    c->canLeave = false;
    c->main = [] {
        return 1;
    };
    t.root.Run();
    t.root.Run();
    EXPECT_EQ(c->GetInternalState(), ST_CURRENT);
    EXPECT_EQ(c->RequestLeave(), 0);
    c->canLeave = true;
    t.root.Run();
    EXPECT_EQ(t.root.GetChild(), nullptr);
}

// A child spawned in EnterOnce, before the parent has entered, becomes its single pre-entry child.
// K starts before P's FirstMain. With nextFrame, both K and P's Main wait a frame.
TEST(StateDriver, PreEntryChildStartsWhenItsParentEnters)
{
    for (bool nextFrame : {false, true}) {
        SCOPED_TRACE(nextFrame ? "next frame" : "same frame");
        Tree t;
        TestState* p = SpawnChild(t.root, "P");
        p->enterOnce = [&, p] {
            EXPECT_EQ(p->SpawnState(new TestState("K"), nextFrame, false), 1);
            auto* extra = new TestState("X");
            // The refused state is not taken, so the test deletes it; its destructor shows up as
            // X:~ in the trace.
            EXPECT_EQ(p->SpawnState(extra, false, false), 0);  // one pre-entry child only
            delete extra;
        };
        t.root.Run();
        const std::string pEnters = "P:EnterOnce X:~ Root:ChildEnterOnce P:Enter";
        const std::string kStarts = "K:EnterOnce P:ChildEnterOnce K:Enter K:FirstMain K:Main";
        if (nextFrame) {
            EXPECT_EQ(trace.Take(), pEnters + " Root:Main");
            t.root.Run();
            EXPECT_EQ(trace.Take(), kStarts + " P:FirstMain P:Main Root:Main");
        } else {
            EXPECT_EQ(trace.Take(), pEnters + " " + kStarts + " P:FirstMain P:Main Root:Main");
        }
    }
}

// Each misuse writes an ERROR line and counts as a quit, giving five quits across the five cases.
TEST(StateDriver, MisuseIsReportedAsErrors)
{
    Tree t;
    // An unnamed state.
    auto* unnamed = new TestState("");
    t.root.SpawnState(unnamed, false, false);
    t.root.Run();
    EXPECT_EQ(t.log.Count("ERROR : Unnamed State - States system misuse\n"), 1);

    // Spawning a null state on a childless state.
    TestState lone("Lone");
    lone.Run();
    // A null spawn on a state without children returns 0 and logs a possible allocation failure.
    EXPECT_EQ(lone.SpawnState(nullptr, false, false), 0);
    EXPECT_TRUE(t.log.Contains("ERROR : Null pointer to 'SpawnState' on childless state : possible allocation failure "
                               "in Lone"));

    // Spawning on a leaving state: the state is not taken.
    TestState leaving("Leaving");
    leaving.leave = [] {
        return -1;
    };
    SpawnChild(leaving, "Busy");
    leaving.Run();
    // The Busy child and a leave hook returning -1 keep Leaving in ST_LEAVE, so the spawn meets a
    // state that is not current.
    leaving.SetInternalState(ST_LEAVE, false);
    auto* refused = new TestState("Refused");
    EXPECT_EQ(leaving.SpawnState(refused, false, false), 0);
    // A refused state gets no parent, so the caller still owns it.
    EXPECT_EQ(refused->GetParent(), nullptr);
    delete refused;
    EXPECT_TRUE(t.log.Contains("ERROR : Call to 'SpawnState' on non-current state : state system misuse in Leaving"));

    // Deleting itself.
    t.root.DeleteState(&t.root);
    EXPECT_TRUE(t.log.Contains("ERROR : Attempt by Root to delete itself : State system misuse"));

    // Skipping the leave step.
    TestState skipper("Skipper");
    skipper.Run();
    // Jumping to ST_DELETE without leaving still returns true, but it logs the missed step.
    EXPECT_TRUE(skipper.SetInternalState(ST_DELETE, false));
    EXPECT_TRUE(t.log.Contains("ERROR : InternalState change missed step attempting transition to ST_DELETE"));
    EXPECT_EQ(t.log.quits, 5);
}

// SpawnOrDelete returns whether the state was taken and deletes it when it was not.
TEST(StateDriver, SpawnOrDeleteDeletesAStateThatWasNotTaken)
{
    Tree t;
    // Before its entry a state takes one child; a second is refused without a log line.
    TestState holder("Holder");
    bool firstGone = false;
    bool secondGone = false;
    auto* first = new TestState("First");
    first->destroyed = &firstGone;
    auto* second = new TestState("Second");
    second->destroyed = &secondGone;
    // Before entry only one child is taken; the refusal logs nothing and counts no quit.
    EXPECT_TRUE(holder.SpawnOrDelete(first, false, false));
    EXPECT_FALSE(holder.SpawnOrDelete(second, false, false));
    EXPECT_FALSE(firstGone);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(first->GetParent(), &holder);

    // A null state spawns nothing and, unlike SpawnState, asks no running child to leave.
    TestState* child = SpawnChild(t.root, "Child");
    t.root.Run();
    trace.Take();
    // Unlike SpawnState with null, this returns false and leaves the running child untouched.
    EXPECT_FALSE(t.root.SpawnOrDelete(nullptr, false, false));
    t.root.Run();
    EXPECT_EQ(t.root.GetChild(), child);
    EXPECT_EQ(trace.Join().find("Child:FirstLeave"), std::string::npos) << trace.Join();
    EXPECT_EQ(t.log.quits, 0);
}

namespace {
// A state that is handed its first child when it is made.
class Holder : public BaseState {
public:
    // A state built with a first child holds it as its pre-entry child and counts one spawn. The
    // child starts on the first Run.
    Holder(BaseState* first, bool nextFrame) : BaseState(first, nextFrame) { SetName("H"); }
    int32_t Main() override { return -1; }
};
}  // namespace

TEST(StateDriver, StateMadeWithAChildStartsItOnEntry)
{
    LogCapture log;
    auto* k = new TestState("K");
    Holder h(k, false);
    EXPECT_EQ(h.GetPreEntryChild(), k);
    EXPECT_EQ(k->GetParent(), &h);
    EXPECT_EQ(h.GetSpawnCount(), 1);
    h.Run();
    EXPECT_EQ(h.GetChild(), k);
    // Holder's own hooks write no trace, so only K's phases appear.
    EXPECT_EQ(trace.Take(), "K:EnterOnce K:Enter K:FirstMain K:Main");
    Holder empty(nullptr, false);
    EXPECT_EQ(empty.GetPreEntryChild(), nullptr);
}

// Spawning null over a running child moves that child to ST_LEAVE without any error.
TEST(StateDriver, SpawningNullEndsTheRunningChild)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    t.root.Run();
    trace.Take();
    t.root.SpawnState(nullptr, false, false);
    EXPECT_EQ(c->GetInternalState(), ST_LEAVE);
    EXPECT_EQ(t.log.quits, 0);
}

// Deleting a child directly logs an error and clears the parent's child pointer. The pending state
// still takes over on the next Run.
TEST(StateDriver, DeletingASpawnedStateDirectlyIsReportedAndLeavesNoDanglingChild)
{
    Tree t;
    TestState* c = SpawnChild(t.root, "C");
    SpawnChild(t.root, "Next");  // pending replacement
    delete c;
    EXPECT_TRUE(t.log.Contains("ERROR : Attempt to delete C directly: State system misuse"));
    EXPECT_EQ(t.root.GetChild(), nullptr);
    t.root.Run();  // the replacement takes over; nothing points at the deleted state
    ASSERT_NE(t.root.GetChild(), nullptr);
    EXPECT_STREQ(t.root.GetChild()->GetName(), "Next");
}

// Destroying a root tears down its branch inside the destructors. Root:~ comes first, then A's
// leave hooks, A hearing -1 from G, G's teardown and finally A:~. No Leave or Main phase runs and
// nothing counts as a quit.
TEST(StateDriver, RootDestroyedDirectlyTearsDownItsBranch)
{
    LogCapture log;
    bool childGone = false, grandchildGone = false;
    {
        TestRoot root;
        root.Run();
        TestState* a = SpawnChild(root, "A");
        a->destroyed = &childGone;
        root.Run();
        SpawnChild(*a, "G")->destroyed = &grandchildGone;
        root.Run();
        trace.Take();
    }
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(grandchildGone);
    EXPECT_EQ(trace.Take(), "Root:~ A:LeaveOnce A:ChildReturn=-1 A:ChildLeaveOnce G:LeaveOnce G:~ A:~");
    EXPECT_EQ(log.quits, 0);
}

// A name of 31 or more characters, or null, is ignored and the old name kept; 30 characters are
// accepted.
TEST(StateDriver, SetNameKeepsOnlyNamesShorterThan31)
{
    LogCapture log;
    TestState s("Old");
    s.SetName(std::string(31, 'x').c_str());
    EXPECT_STREQ(s.GetName(), "Old");
    s.SetName(std::string(30, 'y').c_str());
    EXPECT_EQ(std::string(s.GetName()), std::string(30, 'y'));
    s.SetName(nullptr);
    EXPECT_EQ(std::string(s.GetName()), std::string(30, 'y'));
}

// Entering resets the timer to 0; two more Runs of 0.5 each then give 1 counting up, -1 counting
// down and 0 in mode 2. A pausable root stands still under the global pause, an unpausable one
// ignores it, and without a frame time source the timer stays 0.
TEST(StateDriver, TimerFollowsItsModeAndThePauseSwitch)
{
    struct Case {
        const char* what;
        int mode;
        bool pausable, globalPause, source;
        float expected;
    };
    const Case cases[] = {
        {"counts up", 0, false, false, true, 1.0f},
        {"counts down", 1, false, false, true, -1.0f},
        {"stands", 2, false, false, true, 0.0f},
        {"paused", 0, true, true, true, 0.0f},
        {"pause ignores unpausable", 0, false, true, true, 1.0f},
        {"no engine", 0, false, false, false, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogCapture log;
        float frameTime = 0.5f;
        if (k.source) {
            SetFrameTimeSource(&frameTime);
        }
        TestRoot root;
        root.timerMode = k.mode;
        root.pausable = k.pausable;
        // stateDebug is shared by every case, so each case sets it again.
        stateDebug.globalPause = k.globalPause;
        root.Run();  // entering sets the timer back to 0
        EXPECT_EQ(root.GetStateTimer(), 0.0f);
        root.Run();
        root.Run();
        EXPECT_FLOAT_EQ(root.GetStateTimer(), k.expected);
    }
}

// After SetMinimised, M's Main and Draw stop. MinimizePoll runs each frame until it stops
// returning -1, then MinimizeDone runs and polling ends. A ST_Maximize message restarts Main and
// Draw in the same frame, once the maximise poll is done.
TEST(StateDriver, MinimiseSuspendsMainAndDrawUntilMaximised)
{
    Tree t;
    TestState* m = SpawnChild(t.root, "M");
    t.root.Run();
    trace.Take();
    int polls = 0;
    m->minimizePoll = [&] {
        // The first poll returns -1 and the second 0, so minimising takes two frames.
        return polls++ == 0 ? -1 : 0;
    };
    m->SetMinimised(true);
    EXPECT_EQ(trace.Take(), "M:OnMinimize");
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "M:MinimizePoll Root:Main Root:Draw");
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "M:MinimizePoll M:MinimizeDone Root:Main Root:Draw");
    EXPECT_TRUE(m->IsMinimised());
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "Root:Main Root:Draw");

    t.root.Broadcast("M", "ST_Maximize", 0);
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "M:Msg(ST_Maximize) M:OnMaximize M:MaximizePoll M:MaximizeDone M:Main Root:Main "
                            "Root:Draw M:Draw");
    EXPECT_FALSE(m->IsMinimised());

    // Not minimised: a maximise does nothing.
    t.root.Broadcast("M", "ST_Maximize", 0);
    t.root.Run();
    EXPECT_EQ(trace.Take(), "M:Msg(ST_Maximize) M:Main Root:Main");
}

// With pauseWhenMinimised cleared, minimising finishes in the first frame and Main keeps running.
TEST(StateDriver, MinimisedStateKeepsRunningWithoutPauseWhenMinimised)
{
    Tree t;
    TestState* m = SpawnChild(t.root, "M");
    m->pauseWhenMinimised = 0;
    t.root.Run();
    m->SetMinimised(true);
    trace.Take();
    t.root.Run();
    EXPECT_EQ(trace.Take(), "M:MinimizePoll M:MinimizeDone M:Main Root:Main");
}

// Spawning with the minimise flag minimises the spawner at once. Root's Main is absent from that
// frame's trace, so it is already suspended.
TEST(StateDriver, SpawnWithMinimiseSelfMinimisesTheSpawner)
{
    Tree t;
    t.root.SpawnState(new TestState("C"), false, true);
    EXPECT_EQ(trace.Take(), "Root:OnMinimize");
    t.root.Run();
    EXPECT_EQ(trace.Take(), "C:EnterOnce Root:ChildEnterOnce C:Enter C:FirstMain C:Main Root:MinimizePoll "
                            "Root:MinimizeDone");
}

// Setting W waiting marks K waiting too. While their polls return -1, neither runs Main nor draws,
// and K polls before W. When both polls return 0, Main and Draw resume in that frame, with parents
// drawing before children.
TEST(StateDriver, WaitingBranchNeitherRunsNorDraws)
{
    Tree t;
    TestState* w = SpawnChild(t.root, "W");
    t.root.Run();
    TestState* k = SpawnChild(*w, "K");
    t.root.Run();
    trace.Take();
    int wPolls = 0, kPolls = 0;
    w->waitPoll = [&] {
        return wPolls++ < 1 ? -1 : 0;
    };
    k->waitPoll = [&] {
        return kPolls++ < 1 ? -1 : 0;
    };
    w->SetWaiting();
    EXPECT_TRUE(k->IsWaiting());
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "K:WaitPoll W:WaitPoll Root:Main Root:Draw");
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "K:WaitPoll K:Main W:WaitPoll W:Main Root:Main Root:Draw W:Draw K:Draw");
}
