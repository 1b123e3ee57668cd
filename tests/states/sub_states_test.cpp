// Sub-states and cascades, the inhibitors, the draw traversals, the further traversals, the
// queries and the debug lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/state_test_support.h"

namespace {

using Tree = EnteredRoot;

// Spawns a new TestState as a sub-state of the given kind on parent, records a test failure if the
// spawn is refused, and returns it; nextFrame and exclusive are passed through unchanged.
TestState* SpawnSub(BaseState& parent, int kind, const char* name, bool nextFrame = false, bool exclusive = false)
{
    auto* s = new TestState(name);
    EXPECT_TRUE(parent.SpawnSubState(kind, s, nextFrame, exclusive));
    return s;
}

}  // namespace

TEST(SubStates, SecondOfAKindWaitsAndAThirdReplacesTheWaitingOne)
{
    Tree t;
    TestState* a = SpawnSub(t.root, 1, "A");
    t.root.Run();
    trace.Take();
    bool bGone = false;
    // A second kind-1 spawn while A runs does not start: A is asked to leave and B waits in
    // pending slot 0.
    TestState* b = SpawnSub(t.root, 1, "B");
    b->destroyed = &bGone;
    EXPECT_EQ(trace.Take(), "A:OnLeaveRequest");
    EXPECT_EQ(t.root.GetPendingSubState(0), b);
    // A third spawn of the same kind deletes the waiting B and takes its place, logging one
    // warning.
    TestState* c = SpawnSub(t.root, 1, "C");
    EXPECT_TRUE(bGone);
    EXPECT_EQ(t.log.Count("STATE WARNING Attempted to spawn 2 sub-states on Root ---- oldest "
                          "deleted\n"),
              1);
    EXPECT_EQ(t.root.GetPendingSubState(0), c);
    trace.Take();
    EXPECT_EQ(a->GetInternalState(), ST_LEAVE);

    // A ends; C moves into the highest free slot and runs in the same visit.
    t.root.Run();
    EXPECT_EQ(trace.Take(), "A:FirstLeave A:Leave Root:ChildLeaveOnce A:LeaveOnce A:~ C:EnterOnce "
                            "Root:ChildEnterOnce C:Enter C:FirstMain C:Main Root:Main");
    // C is read from slot 7 while slot 0, where A ran, is now empty.
    EXPECT_EQ(t.root.GetSubState(7), c);
    EXPECT_EQ(t.root.GetSubState(0), nullptr);
    EXPECT_EQ(t.root.GetActiveSubCount(), 1);
}

TEST(SubStates, RootPassesLeaveRequestsToItsSubStates)
{
    Tree t;
    TestState* s = SpawnSub(t.root, 1, "S");
    t.root.Run();
    // The root forwards the request to S and itself stays current after S has gone.
    t.root.RequestLeave();
    EXPECT_EQ(s->GetInternalState(), ST_LEAVE);
    t.root.Run();
    EXPECT_EQ(t.root.GetActiveSubCount(), 0);
    EXPECT_EQ(t.root.GetInternalState(), ST_CURRENT);
}

TEST(SubStates, NinthKindIsRefusedAndStaysTheCallers)
{
    Tree t;
    for (int kind = 0; kind < 8; ++kind) {
        SpawnSub(t.root, kind, Numbered("S", kind).c_str());
    }
    auto* extra = new TestState("Extra");
    // With eight sub-states already running the ninth spawn fails; Extra never gets a parent, so
    // the test must delete it itself.
    EXPECT_FALSE(t.root.SpawnSubState(8, extra, false, false));
    EXPECT_EQ(extra->GetParent(), nullptr);
    delete extra;
    EXPECT_EQ(t.log.Count("STATE WARNING Failed to spawn sub-state on Root\n"), 1);
    EXPECT_EQ(t.root.GetActiveSubCount(), 8);
}

TEST(SubStates, SubStateSpawnedWhileEnteringStartsWithItsParent)
{
    Tree t;
    TestState* p = SpawnChild(t.root, "P");
    // Spawning during P's EnterOnce queues S; a cascade of the same kind in the same call is
    // refused and Twin is deleted at once.
    p->enterOnce = [p] {
        EXPECT_TRUE(p->SpawnSubState(2, new TestState("S"), false, false));
        auto* twin = new TestState("Twin");
        EXPECT_FALSE(p->CascadeSubState(2, twin));  // one queued per kind
        delete twin;
    };
    t.root.Run();
    // S enters and runs its first Main inside the same visit, after P:Enter and before P's own
    // Main.
    EXPECT_EQ(trace.Take(), "P:EnterOnce Twin:~ Root:ChildEnterOnce P:Enter S:EnterOnce P:ChildEnterOnce S:Enter "
                            "S:FirstMain S:Main P:FirstMain P:Main Root:Main");
    EXPECT_EQ(t.log.Count("STATE WARNING Failed to cascade spawn sub-state on P\n"), 1);
    ASSERT_NE(p->GetSubState(0), nullptr);
    EXPECT_TRUE(p->GetSubState(0)->IsKind(2));
}

TEST(SubStates, CascadeOnARunningStateBecomesASpawn)
{
    Tree t;
    // Cascading onto a root that is already running is turned into an ordinary spawn with a
    // warning.
    EXPECT_TRUE(t.root.CascadeSubState(4, new TestState("S")));
    EXPECT_EQ(t.log.Count("STATE WARNING attempt to cascade sub-state on Root resolved to "
                          "SpawnSubState\n"),
              1);
    ASSERT_NE(t.root.GetSubState(0), nullptr);
    EXPECT_TRUE(t.root.GetSubState(0)->IsKind(4));
}

TEST(SubStates, SpawnOnALeavingStateIsAnError)
{
    Tree t;
    TestState* l = SpawnChild(t.root, "L");
    // A leave callback returning -1 keeps L leaving, so the spawn below meets a state that is no
    // longer current.
    l->leave = [] {
        return -1;
    };
    t.root.Run();
    l->RequestLeave();
    auto* s = new TestState("S");
    EXPECT_FALSE(l->SpawnSubState(1, s, false, false));
    delete s;
    EXPECT_TRUE(t.log.Contains("ERROR : Call to 'SpawnSubState' on non-current state : state system misuse in L"));
    // A null state is refused as well, with an error naming the root.
    EXPECT_FALSE(t.root.SpawnSubState(1, nullptr, false, false));
    EXPECT_TRUE(t.log.Contains("Null pointer passed to 'SpawnSubState' : possible allocation failure in Root"));
}

TEST(SubStates, NextFrameSubStateSitsOutTheVisitThatSpawnedIt)
{
    for (bool nextFrame : {false, true}) {
        SCOPED_TRACE(nextFrame ? "next frame" : "same frame");
        Tree t;
        TestState* a = SpawnSub(t.root, 1, "A");
        t.root.Run();
        trace.Take();
        bool spawned = false;
        // Spawns B only in A's first Main of this run; Main is called on each Run, so without the
        // flag every visit would spawn again.
        a->main = [&] {
            if (!spawned) {
                SpawnSub(t.root, 2, "B", nextFrame);
            }
            spawned = true;
            return -1;
        };
        t.root.Run();
        const std::string bStarts = "B:EnterOnce Root:ChildEnterOnce B:Enter B:FirstMain B:Main";
        // With nextFrame, B sits out the visit in which it was spawned and starts on the next Run;
        // otherwise B starts right after A:Main in the same visit.
        if (nextFrame) {
            EXPECT_EQ(trace.Take(), "A:Main Root:Main");
            t.root.Run();
            EXPECT_EQ(trace.Take(), "A:Main " + bStarts + " Root:Main");
        } else {
            EXPECT_EQ(trace.Take(), "A:Main " + bStarts + " Root:Main");
        }
    }
}

TEST(SubStates, ExclusiveSpawnEndsEveryOtherSubState)
{
    Tree t;
    TestState* a = SpawnSub(t.root, 1, "A");
    TestState* b = SpawnSub(t.root, 2, "B");
    bool waitingGone = false;
    // W is a kind-1 sub-state waiting behind A.
    SpawnSub(t.root, 1, "W")->destroyed = &waitingGone;
    trace.Take();
    // The exclusive spawn deletes the waiting W at once and asks A and B to leave, while D is left
    // entering.
    TestState* d = SpawnSub(t.root, 3, "D", false, true);
    EXPECT_TRUE(waitingGone);
    EXPECT_EQ(a->GetInternalState(), ST_LEAVE);
    EXPECT_EQ(b->GetInternalState(), ST_LEAVE);
    EXPECT_EQ(d->GetInternalState(), ST_ENTER);

    // Exclusive and of a running kind: it waits, everything running is asked to leave.
    t.root.Run();
    EXPECT_EQ(t.root.GetActiveSubCount(), 1);
    TestState* e = SpawnSub(t.root, 3, "E", false, true);
    EXPECT_EQ(d->GetInternalState(), ST_LEAVE);
    t.root.Run();
    EXPECT_EQ(t.root.GetActiveSubCount(), 1);
    EXPECT_EQ(t.root.FindSubStateOfKind(3), e);
}

TEST(SubStates, FinishedSubStateIsDeletedAfterItsDeathCallback)
{
    Tree t;
    // Static so the captureless lambda passed to SetDeathCallback can reach it; reset here because
    // a static keeps its value between runs of the test.
    static int deaths;
    deaths = 0;
    TestState* s = SpawnSub(t.root, 1, "S");
    // Main returning 3 ends S in its first frame.
    s->main = [] {
        return 3;
    };
    s->SetDeathCallback([] { ++deaths; });
    t.root.Run();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(t.root.GetActiveSubCount(), 0);
    EXPECT_TRUE(t.root.IsChildless());
    // S is destroyed straight after its LeaveOnce in the same run.
    EXPECT_NE(trace.Take().find("S:LeaveOnce S:~"), std::string::npos);
}

TEST(SubStates, QueriesOnKindsTagsAndLinks)
{
    Tree t;
    auto* c = new TestState("C");
    t.root.SpawnStateTagged("menu", c, false, false);
    EXPECT_TRUE(t.root.ChildHasTag("menu"));
    // Tag matching is case sensitive, and a null tag never matches.
    EXPECT_FALSE(t.root.ChildHasTag("Menu"));
    EXPECT_FALSE(t.root.ChildHasTag(nullptr));
    c->SetTag(std::string(16, 't').c_str());  // too long: ignored
    EXPECT_TRUE(c->HasTag("menu"));
    // IsParent asks whether the argument is this state's parent: true for C under the root, false
    // the other way round.
    EXPECT_TRUE(c->IsParent(&t.root));
    EXPECT_FALSE(t.root.IsParent(c));
    // G is spawned only after this, so C is still the deepest child here.
    EXPECT_EQ(t.root.GetDeepestChild(), c);
    TestState* g = SpawnChild(*c, "G");
    (void)g;
    // The test expects the kind, 7, to come back.
    EXPECT_EQ(t.root.SpawnStateOfKind(7, new TestState("R"), false, false), 7);
    EXPECT_FALSE(t.root.IsChildless());

    TestState plain("Plain");
    EXPECT_FALSE(plain.ChildIsKind(0));
    EXPECT_FALSE(plain.HasTag(""));
    // A state with no child is its own deepest child.
    EXPECT_EQ(plain.GetDeepestChild(), &plain);

    TestState* s = SpawnSub(t.root, 5, "S");
    EXPECT_EQ(t.root.FindSubStateOfKind(5), s);
    EXPECT_EQ(t.root.FindSubStateOfKind(6), nullptr);
    t.root.EndSubStateOfKind(5);
    EXPECT_EQ(s->GetInternalState(), ST_LEAVE);
    // Slot indices outside 0 to 7 give null rather than failing.
    EXPECT_EQ(t.root.GetSubState(8), nullptr);
    EXPECT_EQ(t.root.GetSubState(-1), nullptr);
}

TEST(SubStates, ControlInhibitorHoldsMainAndGivesSubStatesMicroFrames)
{
    Tree t;
    TestState* p = SpawnChild(t.root, "P");
    t.root.Run();
    SpawnChild(*p, "K");
    TestState* s = SpawnSub(*p, 1, "S");
    t.root.Run();
    trace.Take();
    // Makes S's micro frames show up in the trace as S:Tick.
    s->recordTick = true;
    p->SetControlInhibitor(true);
    p->Broadcast("S", "Hi", 0);
    t.root.Run();
    // With the inhibitor on, P's Main is skipped, child K still runs, and S gets a tick and its
    // message but no Main.
    EXPECT_EQ(trace.Take(), "K:Main S:Tick S:Msg(Hi) Root:Main");

    // Without inhibitSubsToo the sub-states run full frames; Main stays held.
    p->inhibitSubsToo = 0;
    t.root.Run();
    EXPECT_EQ(trace.Take(), "K:Main S:Tick S:Main Root:Main");
}

TEST(SubStates, InhibitorChangedInEveryFrameWarnsFrom128Frames)
{
    Tree t;
    bool on = false;
    t.root.main = [&] {
        // Flips both inhibitors every frame, so each frame counts as a change.
        on = !on;
        t.root.SetControlInhibitor(on);
        t.root.SetDrawInhibitor(on);
        return -1;
    };
    for (int frame = 0; frame < 127; ++frame) {
        Frame(t.root);
    }
    const std::string control = "STATE WARNING : Exccessive calls to contol inhibitor for Root\n";
    const std::string draw = "STATE WARNING : Exccessive calls to draw inhibitor for Root\n";
    EXPECT_EQ(t.log.Count(control), 0);
    EXPECT_EQ(t.log.Count(draw), 0);
    // Frames 128 to 130 each log one warning per inhibitor, three in all.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(t.root);
    }
    EXPECT_EQ(t.log.Count(control), 3);
    EXPECT_EQ(t.log.Count(draw), 3);
    // Setting the same value again is no change.
    t.root.main = [&] {
        t.root.SetControlInhibitor(on);
        return -1;
    };
    Frame(t.root);
    Frame(t.root);
    EXPECT_EQ(t.log.Count(control), 3);
}

TEST(SubStates, DrawOrderFollowsTheOptions)
{
    struct Case {
        const char* what;
        std::function<void(TestState&)> set;
        const char* expected;
    };
    // By default P draws before its sub-state S and its child K; the draw inhibitor drops P and S,
    // a waiting child is not drawn, and either hide flag hides the whole tree, root included.
    const Case cases[] = {
        {"own draw first", [](TestState&) {}, "Root:Draw P:Draw S:Draw K:Draw"},
        {"own draw last", [](TestState& p) { p.drawAfterChildren = 1; }, "Root:Draw S:Draw K:Draw P:Draw"},
        {"draw inhibitor with a child", [](TestState& p) { p.SetDrawInhibitor(true); }, "Root:Draw K:Draw"},
        {"draw inhibitor, sub-states kept",
         [](TestState& p) {
             p.SetDrawInhibitor(true);
             p.inhibitSubsToo = 0;
         },
         "Root:Draw S:Draw K:Draw"},
        {"no sub-state draw with a child", [](TestState& p) { p.noSubDrawWithChild = 1; }, "Root:Draw P:Draw K:Draw"},
        {"waiting child", [](TestState& p) { p.GetChild()->SetWaiting(); }, "Root:Draw P:Draw S:Draw"},
        {"hidden for this frame", [](TestState& p) { p.hideTreeThisFrame = 1; }, ""},
        {"hidden", [](TestState& p) { p.hideTree = 1; }, ""},
    };
    // Each case builds a fresh tree in which P has child K and kind-1 sub-state S, all run once,
    // so only the option under test differs.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Tree t;
        TestState* p = SpawnChild(t.root, "P");
        t.root.Run();
        SpawnChild(*p, "K");
        SpawnSub(*p, 1, "S");
        t.root.Run();
        trace.Take();
        k.set(*p);
        t.root.DrawTree(0);
        EXPECT_EQ(trace.Take(), k.expected);
    }
}

TEST(SubStates, HideThisFrameIsClearedByTheNextRun)
{
    Tree t;
    t.root.hideTreeThisFrame = 1;
    t.root.DrawTree(0);
    EXPECT_EQ(trace.Take(), "");
    // One Frame clears the flag, so both Main and Draw appear.
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "Root:Main Root:Draw");
}

TEST(SubStates, EnteringAndLeavingStatesHaveTheirOwnDraws)
{
    Tree t;
    TestState* e = SpawnChild(t.root, "E");
    // Enter returning -1 keeps E in its entering phase, where it is drawn with DrawEnter.
    e->enter = [] {
        return -1;
    };
    t.root.DrawTree(0);
    EXPECT_EQ(trace.Take(), "Root:Draw");  // before EnterOnce there is nothing to draw
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "E:EnterOnce Root:ChildEnterOnce E:Enter Root:Main Root:Draw E:DrawEnter");

    e->enter = [] {
        return 0;
    };
    t.root.Run();
    TestState* k = SpawnChild(*e, "K");
    k->leave = [] {
        return -1;
    };
    e->leave = [] {
        return -1;
    };
    t.root.Run();
    // E and K both keep leaving because their leave callbacks return -1, so each is drawn with
    // DrawLeave.
    e->RequestLeave();
    trace.Take();
    t.root.DrawTree(0);
    EXPECT_EQ(trace.Take(), "Root:Draw E:DrawLeave K:DrawLeave");
    // With this flag a leaving state stops drawing its children.
    e->noChildDrawWhileLeaving = 1;
    t.root.DrawTree(0);
    EXPECT_EQ(trace.Take(), "Root:Draw E:DrawLeave");
}

TEST(SubStates, SecondDrawTraversal)
{
    Tree t;
    TestState* s = SpawnSub(t.root, 1, "S");
    SpawnChild(t.root, "C");
    t.root.Run();
    trace.Take();
    t.root.DrawTreeSecond();
    EXPECT_EQ(trace.Take(), "Root:DrawSecond S:DrawSecond C:DrawSecond");
    // The inhibitor on the root skips the root and its sub-state in this traversal too, but not
    // its child C.
    t.root.SetDrawInhibitor(true);
    t.root.DrawTreeSecond();
    EXPECT_EQ(trace.Take(), "C:DrawSecond");
    (void)s;
}

TEST(SubStates, SubMainAndMicroMainTraversals)
{
    Tree t;
    TestState* a = SpawnChild(t.root, "A");
    TestState* s = SpawnSub(t.root, 1, "S");
    t.root.Run();
    SpawnChild(*a, "G");
    SpawnChild(*s, "SC");
    t.root.Run();
    trace.Take();

    // A root starts with its sub-states; children are visited below a state in SubMain.
    t.root.RunSubMain();
    EXPECT_EQ(trace.Take(), "SC:SubMain S:SubMain Root:SubMain");
    // Micro frames go deepest first across the whole tree, children and sub-states alike: G before
    // A, SC before S, the root last.
    t.root.RunMicroMain(3);
    EXPECT_EQ(trace.Take(), "G:MicroMain(0) A:MicroMain(0) SC:MicroMain(0) S:MicroMain(0) Root:MicroMain(0)");

    // SpawnState from inside SubMain is refused with a misuse error.
    s->subMain = [s] {
        auto* late = new TestState("Late");
        s->SpawnState(late, false, false);
    };
    t.root.RunSubMain();
    EXPECT_TRUE(t.log.Contains("ERROR : Call to 'SpawnState' from SubMain function : state system misuse in S"));
}

TEST(SubStates, ActiveStateDumpWhenTheTreeChanged)
{
    Tree t;
    // Turns on the dump of the active states, written as the tree changes.
    stateDebug.debugDump = 1;
    SpawnChild(t.root, "C");
    SpawnSub(t.root, 1, "S");
    t.root.Run();
    const std::string text = t.log.Text();
    EXPECT_NE(text.find("STATE DEBUG ----- ACTIVE STATES\n"), std::string::npos);
    EXPECT_NE(text.find("            0 : CUR : Root\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t     SUB : ENT : S\n"), std::string::npos);
    EXPECT_NE(text.find("            1 : ENT : C\n"), std::string::npos);
    // C is listed once while entering and again once current, so the dump is written more than
    // once in the run.
    EXPECT_NE(text.find("            1 : CUR : C\n"), std::string::npos);
}

TEST(SubStates, DebugLinesOnlyWithTheirSwitches)
{
    // Runs the same small tree under whatever debug switches are set and returns all that was
    // logged; called once with them off and once with allOn.
    auto scenario = [](LogCapture& log) {
        TestRoot root;
        root.Run();
        TestState* c = SpawnChild(root, "C");
        // Main returning 5 ends C; the 5 shows up in the ChildReturn line.
        c->main = [] {
            return 5;
        };
        SpawnSub(root, 1, "S");
        root.Run();
        root.SetName("Top");
        return log.Text();
    };
    {
        LogCapture log;
        const std::string text = scenario(log);
        EXPECT_EQ(text.find("STATE DEBUG"), std::string::npos) << text;
        EXPECT_EQ(text.find("BaseState::SetName"), std::string::npos);
    }
    {
        LogCapture log;
        stateDebug.allOn = 1;
        const std::string text = scenario(log);
        for (const char* line :
             {"STATE DEBUG Spawning New Child : C from Root\n", "STATE DEBUG C::EnterOnce\n", "STATE DEBUG C::Enter\n",
              "STATE DEBUG C::Main\n", "STATE DEBUG C::Leave\n", "STATE DEBUG C::LeaveOnce\n",
              "STATE DEBUG ChildReturn from C : 5\n", "STATE DEBUG Deleting Child : C from Root\n",
              "STATE DEBUG Spawning Sub-State : S from Root\n", "BaseState::SetName: Top\n"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        // The test expects allOn to have set debugAll and debugDump while leaving debugMachine
        // off.
        EXPECT_TRUE(stateDebug.debugAll && stateDebug.debugDump && !stateDebug.debugMachine);
    }
}
