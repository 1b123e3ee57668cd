// The state handle acts for the state it refers to.
#include <gtest/gtest.h>

#include <string>

#include "states/state_handle.h"
#include "tests/support/state_test_support.h"

namespace {

// An empty stage type: the exit test needs two distinct stage objects to pass to AddStage and
// gives them no behaviour.
class ExitStage : public StageClass {};

}  // namespace

TEST(StateHandle, SpawnsAndSendsAsTheReferencedState)
{
    LogCapture log;
    TestRoot root;
    root.Run();
    TestState* a = SpawnChild(root, "A");
    root.Run();
    StateHandle handle(a);
    EXPECT_EQ(handle.GetState(), a);

    auto* c = new TestState("C");
    // Spawning through the handle makes C a child of A rather than of the root; the test expects 1
    // back.
    EXPECT_EQ(handle.SpawnState(c, false, false), 1);
    EXPECT_EQ(a->GetChild(), c);
    auto* s = new TestState("S");
    // The sub-state is of kind 3 yet is read back from slot 0, so slot indices are not kinds.
    EXPECT_TRUE(handle.SpawnSubState(3, s, false, false));
    EXPECT_EQ(a->GetSubState(0), s);
    root.Run();
    trace.Take();

    std::vector<const BaseState*> senders;
    root.recordMessages = false;
    root.onMessage = [&](StateMessage* m) {
        senders.push_back(m->sender);
    };
    // Both C and the root join Ch, so each channel broadcast below reaches both of them.
    EXPECT_TRUE(c->AddChannel("Ch"));
    EXPECT_TRUE(root.AddChannel("Ch"));
    StateMessage m;
    m.Init();
    EXPECT_TRUE(handle.Broadcast("Root", &m));
    EXPECT_TRUE(handle.Broadcast("Root", 1u, uintptr_t{2}));
    EXPECT_TRUE(handle.Broadcast("Root", "N", uintptr_t{2}));
    EXPECT_TRUE(handle.Broadcast("Root", "N", 1u, uintptr_t{2}));
    StateMessage onChannel;
    onChannel.Init();
    EXPECT_TRUE(handle.BroadcastOnChannel("Ch", &onChannel));
    EXPECT_TRUE(handle.BroadcastOnChannel("Ch", "N", uintptr_t{2}));
    EXPECT_TRUE(handle.BroadcastOnChannel("Ch", 1u, uintptr_t{2}));
    EXPECT_TRUE(handle.BroadcastOnChannel("Ch", "N", 1u, uintptr_t{2}));
    EXPECT_EQ(c->QueuedMessageCount(), 4);
    root.Run();
    // Four broadcasts addressed to Root plus the four channel broadcasts that Root also hears;
    // each must name A as its sender.
    ASSERT_EQ(senders.size(), 8u);
    for (const BaseState* sender : senders) {
        EXPECT_EQ(sender, a);
    }
    EXPECT_EQ(a->GetBroadcastPressure(), 8 * 2 - 1);
}

TEST(StateHandle, CheckStageExitMakesTheStateLeaveFromAnExitStage)
{
    LogCapture log;
    TestRoot root;
    root.Run();
    ExitStage stages[2];
    auto* m = new TestState("M");
    m->enterOnce = [&] {
        m->CreateStateMachine(2);
        m->AddStage(0, "Work", &stages[0]);
        m->AddStage(1, "Exit", &stages[1]);
        m->SetTransition(0, 1, 1);
        m->SetAsExit(1);
        m->SetStartStage(0);
    };
    root.SpawnState(m, false, false);
    root.Run();
    StateHandle handle(m);
    EXPECT_EQ(handle.CheckStageExit(), m);  // on "Work": no exit
    root.Run();
    EXPECT_EQ(m->GetInternalState(), ST_CURRENT);
    // Event 1 takes the machine from Work to the Exit stage, so the next check finds the state on
    // an exit stage.
    m->SpawnEvent(1);
    root.Run();
    // The call still returns the state itself, but now the state is gone by the next run.
    EXPECT_EQ(handle.CheckStageExit(), m);
    EXPECT_TRUE(DeletedByNextRun(root, m));
}
