// State messages: delivery through the tree, queue limits, priority order, broadcast
// pressure, channels, the built-in messages and the pointer-sized argument.
#include <gtest/gtest.h>

#include <string>

#include "foundation/strings.h"
#include "states/state_message.h"
#include "tests/support/state_test_support.h"

namespace {

// Root with children A (with sub-state S) and, below A, B; everything entered.
struct MessageTree {
    LogCapture log;
    TestRoot root;
    TestState* a = nullptr;
    TestState* b = nullptr;
    TestState* s = nullptr;
    MessageTree()
    {
        // Running between spawns brings each new state in before the next one is added under it.
        // The final Run does the same for B and S.
        root.Run();
        a = SpawnChild(root, "A");
        root.Run();
        b = SpawnChild(*a, "B");
        s = new TestState("S");
        a->SpawnSubState(1, s, false, false);
        root.Run();
        // Discarding the trace here means each test sees only the calls that its own steps cause.
        trace.Take();
    }
};

}  // namespace

TEST(StateMessages, InitGivesAnUnpostedEmptyRecord)
{
    StateMessage m;
    m.Init();
    EXPECT_EQ(m.sender, nullptr);
    EXPECT_EQ(m.argument, 0u);
    EXPECT_STREQ(m.name, "");
    EXPECT_EQ(m.arg1 | m.arg2 | m.arg3, 0u);
    // An unposted record has inUse 0 and priority 65535. A broadcast record later shows inUse 1
    // and priority 0, which is how the tests tell the two apart.
    EXPECT_EQ(m.priority, 65535);
    EXPECT_EQ(m.inUse, 0);
}

TEST(StateMessages, BroadcastToAllReachesEveryStateOnceSenderIncluded)
{
    MessageTree t;
    // A null target name means every state in the tree, so the sender B also gets a copy of its
    // own broadcast.
    EXPECT_TRUE(t.b->Broadcast(nullptr, "Hello", 0));
    for (BaseState* st : {static_cast<BaseState*>(&t.root), static_cast<BaseState*>(t.a), static_cast<BaseState*>(t.b),
                          static_cast<BaseState*>(t.s)}) {
        EXPECT_EQ(st->QueuedMessageCount(), 1) << st->GetName();
    }
    t.root.Run();
    // Each state handles its queued message just before its own Main, in the order Run visits the
    // states: B, then S, then A, then Root.
    EXPECT_EQ(trace.Take(), "B:Msg(Hello) B:Main S:Msg(Hello) S:Main A:Msg(Hello) A:Main Root:Msg(Hello) "
                            "Root:Main");
}

TEST(StateMessages, BroadcastByNameReachesOnlyThatState)
{
    MessageTree t;
    // A named target queues a message only on the state with that exact name, and the other three
    // queues stay empty.
    EXPECT_TRUE(t.root.Broadcast("S", "Ping", 0));
    EXPECT_EQ(t.s->QueuedMessageCount(), 1);
    EXPECT_EQ(t.root.QueuedMessageCount() + t.a->QueuedMessageCount() + t.b->QueuedMessageCount(), 0);
    // An unknown name returns false and leaves S's queue as it was. A null record is refused as
    // well.
    EXPECT_FALSE(t.root.Broadcast("Nobody", "Ping", 0));
    EXPECT_EQ(t.s->QueuedMessageCount(), 1);
    EXPECT_FALSE(t.root.Broadcast(nullptr, static_cast<StateMessage*>(nullptr)));
}

TEST(StateMessages, RecordFormsFillTheirFields)
{
    MessageTree t;
    StateMessage got{};
    t.s->recordMessages = false;
    t.s->onMessage = [&](StateMessage* m) {
        // The handler copies the whole record, so after each Run got holds the last message S
        // handled.
        got = *m;
    };
    struct Case {
        const char* what;
        std::function<bool()> send;
        std::string name;
        uint32_t arg1;
        uintptr_t argument;
    };
    // Forms without a name leave it empty, and forms without arg1 fill it with 0xFFFFFFFF. A null
    // name counts as empty. A 40-character name arrives cut to its first 31 characters.
    const Case cases[] = {
        {"arg1 and argument", [&] { return t.root.Broadcast("S", 5u, uintptr_t{6}); }, "", 5u, 6},
        {"name and argument", [&] { return t.root.Broadcast("S", "N", uintptr_t{7}); }, "N", 0xFFFFFFFFu, 7},
        {"name, arg1, argument", [&] { return t.root.Broadcast("S", "M", 8u, uintptr_t{9}); }, "M", 8u, 9},
        {"null name", [&] { return t.root.Broadcast("S", nullptr, 8u, uintptr_t{9}); }, "", 8u, 9},
        {"long name is cut", [&] { return t.root.Broadcast("S", std::string(40, 'n').c_str(), uintptr_t{1}); },
         std::string(31, 'n'), 0xFFFFFFFFu, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(k.send());
        t.root.Run();
        // Every form stamps the broadcasting state as sender, sets priority 0 and inUse 1, and
        // leaves arg2 and arg3 at zero.
        EXPECT_EQ(got.sender, &t.root);
        EXPECT_EQ(std::string(got.name), k.name);
        EXPECT_EQ(got.arg1, k.arg1);
        EXPECT_EQ(got.arg2 | got.arg3, 0u);
        EXPECT_EQ(got.argument, k.argument);
        EXPECT_EQ(got.priority, 0);
        EXPECT_EQ(got.inUse, 1);
    }
}

TEST(StateMessages, ArgumentCarriesAWholePointer)
{
    MessageTree t;
    struct Event {
        int type, action;
        float value, x, y, z;
    } event{1, 5, 1.0f, 0, 0, 0};
    const Event* received = nullptr;
    t.b->onMessage = [&](StateMessage* m) {
        // arg3 acts as a type tag. The handler reinterprets argument as a pointer only when the
        // tag matches, so other messages that reach B are ignored.
        if (m->arg3 == kInputMessageTypeId) {
            received = reinterpret_cast<const Event*>(m->argument);
        }
    };
    StateMessage m;
    m.Init();
    // uintptr_t is wide enough to hold a whole pointer, so the address passes through the queue
    // unchanged.
    m.argument = reinterpret_cast<uintptr_t>(&event);
    m.arg3 = kInputMessageTypeId;
    // Broadcasting a record the caller built fills in sender and inUse on the caller's own record,
    // as the next two checks show.
    EXPECT_TRUE(t.root.Broadcast(nullptr, &m));
    EXPECT_EQ(m.sender, &t.root);
    EXPECT_EQ(m.inUse, 1);
    t.root.Run();
    // The handler must receive the exact address that was stored, and reading through it must see
    // the original field values.
    ASSERT_EQ(received, &event);
    EXPECT_EQ(received->action, 5);
    // This check pins the tag constant's value, so any change to it shows up here.
    EXPECT_EQ(kInputMessageTypeId, 7300604u);
}

TEST(StateMessages, QueueHolds128AndDropsTheRestWithAWarning)
{
    MessageTree t;
    for (int i = 0; i < 128; ++i) {
        // Each of these 128 messages fits in B's queue.
        ASSERT_TRUE(t.root.Broadcast("B", "M", 0));
    }
    EXPECT_EQ(t.b->QueuedMessageCount(), 128);
    EXPECT_TRUE(t.root.Broadcast("B", "M", 0));  // dropped, but delivered as far as it goes
    EXPECT_EQ(t.b->QueuedMessageCount(), 128);
    // The overflow is reported once, and the report names the state whose queue is full.
    EXPECT_EQ(t.log.Count("STATE WARNING : dropped message on B, to many messages\n"), 1);
    t.b->recordMessages = false;
    t.root.Run();
    // One Run empties the whole queue, not just one message.
    EXPECT_EQ(t.b->QueuedMessageCount(), 0);
}

TEST(StateMessages, HighestPriorityFirstTiesInArrivalOrderNegativeDropped)
{
    MessageTree t;
    t.b->priority = [](StateMessage* m) {
        const std::string name = m->name;
        // The callback sets each record's priority from the first character of its name, so "5a"
        // gives 5 and "drop" gets -1.
        m->priority = name == "drop" ? -1 : name[0] - '0';
    };
    for (const char* name : {"5a", "1", "drop", "9", "5b", "0", "5c"}) {
        t.root.Broadcast("B", name, 0);
    }
    t.root.Run();
    // 9 is handled first and the three 5s keep the order they were sent in. "drop" never reaches
    // B, and 0 is still handled.
    EXPECT_EQ(trace.Take(), "B:Msg(9) B:Msg(5a) B:Msg(5b) B:Msg(5c) B:Msg(1) B:Msg(0) B:Main S:Main A:Main Root:Main");
}

TEST(StateMessages, MessagesSentWhileHandlingWaitForTheNextRun)
{
    MessageTree t;
    int echoes = 0;
    t.b->onMessage = [&](StateMessage* m) {
        // The counter makes B send Echo only for the first First it handles.
        if (std::string(m->name) == "First" && echoes++ == 0) {
            t.b->Broadcast("B", "Echo", 0);
        }
    };
    t.root.Broadcast("B", "First", 0);
    t.root.Run();
    // Echo was queued while B was handling First, so it is not handled in the same Run and stays
    // queued for the next one.
    EXPECT_EQ(trace.Take(), "B:Msg(First) B:Main S:Main A:Main Root:Main");
    EXPECT_EQ(t.b->QueuedMessageCount(), 1);
    t.root.Run();
    EXPECT_EQ(trace.Take(), "B:Msg(Echo) B:Main S:Main A:Main Root:Main");
}

TEST(StateMessages, ClearMessagesDropsWhatIsQueued)
{
    MessageTree t;
    t.b->onMessage = [&](StateMessage*) {
        // Clearing inside the handler drops Two, which is still queued behind One, so only One is
        // handled.
        t.b->ClearMessages();
    };
    t.root.Broadcast("B", "One", 0);
    t.root.Broadcast("B", "Two", 0);
    t.root.Run();
    EXPECT_EQ(trace.Take(), "B:Msg(One) B:Main S:Main A:Main Root:Main");
    t.root.Broadcast("B", "Three", 0);
    // Clearing outside a Run empties the queue too.
    t.b->ClearMessages();
    EXPECT_EQ(t.b->QueuedMessageCount(), 0);
}

TEST(StateMessages, BroadcastPressureWarnsOnceForEachStretchAtTheLimit)
{
    struct Case {
        int perFrame;
        int firstWarningFrame;
        int suppressed;  // over ten frames more; twice a frame, the warning frame's second too
    };
    // The first warning frames fit a rise of 2 per broadcast and a fall of 1 per frame, against a
    // limit of 128. With one broadcast a frame, pressure is 126 after 126 frames, and frame 127's
    // broadcast reaches 128. With two a frame, it is 3 × 42 = 126 after 42 frames, and frame 43's
    // first broadcast reaches 128.
    for (const Case k : {Case{1, 127, 10}, Case{2, 43, 21}}) {
        SCOPED_TRACE(k.perFrame);
        LogCapture log;
        TestRoot sender;
        sender.recordMessages = false;
        bool sending = true;
        int delivered = 0;
        sender.main = [&] {
            for (int i = 0; sending && i < k.perFrame; ++i) {
                // Broadcast returns true for each Tick delivered to Root, which is also the
                // sender.
                if (sender.Broadcast("Root", "Tick", 0)) {
                    ++delivered;
                }
            }
            return -1;
        };
        const std::string warning = "STATE WARNING Exccessive calls to Broadcast for Root\n";
        const std::string fallen = "STATE WARNING Broadcast pressure for Root is below 128 again; ";
        for (int frame = 1; frame < k.firstWarningFrame; ++frame) {
            sender.Run();
        }
        EXPECT_EQ(log.Count(warning), 0);
        sender.Run();
        EXPECT_EQ(log.Count(warning), 1);

        // Held on (a key held down): every message still goes out, the pressure keeps its
        // rule, and the warning is not written again.
        const int before = delivered;
        const int pressure = sender.GetBroadcastPressure();
        for (int frame = 0; frame < 10; ++frame) {
            sender.Run();
        }
        EXPECT_EQ(delivered - before, 10 * k.perFrame);
        // Each held frame adds 2 × perFrame − 1 to the pressure: 1 for one broadcast a frame, 3
        // for two.
        EXPECT_EQ(sender.GetBroadcastPressure(), pressure + 10 * (2 * k.perFrame - 1));
        EXPECT_EQ(log.Count(warning), 1);
        EXPECT_EQ(log.Count(fallen), 0);

        // Let go: once a broadcast would no longer reach the limit, one line says how many
        // warnings were left out.
        sending = false;
        // With nothing sent, pressure falls by one a frame. The loop stops on the frame the
        // release line is written, and gives up after 200 frames.
        for (int frame = 0; frame < 200 && log.Count(fallen) == 0; ++frame) {
            sender.Run();
        }
        // At 125, a broadcast would add 2 and reach only 127, which is below the limit of 128.
        EXPECT_EQ(sender.GetBroadcastPressure(), 125);
        EXPECT_EQ(log.Count(fallen + std::to_string(k.suppressed) + " further warnings were suppressed\n"), 1);
        sender.Run();
        // The release line is written once per stretch, not again on each later frame below the
        // limit.
        EXPECT_EQ(log.Count(fallen), 1);

        // A new stretch at the limit is warned about again.
        sending = true;
        for (int frame = 0; frame < 10; ++frame) {
            sender.Run();
        }
        // Ten frames of sending from there are enough to climb back to 128, so a second warning is
        // written.
        EXPECT_EQ(log.Count(warning), 2);
    }
}

TEST(StateMessages, ChannelsReachOnlyTheirListeners)
{
    MessageTree t;
    // Adding a channel the state already listens on returns false.
    EXPECT_TRUE(t.b->AddChannel("Audio"));
    EXPECT_FALSE(t.b->AddChannel("Audio"));
    EXPECT_TRUE(t.s->AddChannel("Audio"));
    EXPECT_TRUE(t.b->IsListening("Audio"));
    EXPECT_FALSE(t.a->IsListening("Audio"));

    // A channel broadcast reaches only the states listening on it, here B and S.
    EXPECT_TRUE(t.root.BroadcastOnChannel("Audio", "Beep", 0));
    EXPECT_EQ(t.b->QueuedMessageCount(), 1);
    EXPECT_EQ(t.s->QueuedMessageCount(), 1);
    EXPECT_EQ(t.a->QueuedMessageCount() + t.root.QueuedMessageCount(), 0);

    t.s->RemoveChannel("Audio");
    EXPECT_FALSE(t.s->IsListening("Audio"));
    // After S removes the channel, only B is reached, so S's count stays at the earlier Beep. A
    // channel that nobody listens on returns false.
    EXPECT_TRUE(t.root.BroadcastOnChannel("Audio", 3u, uintptr_t{0}));
    EXPECT_EQ(t.s->QueuedMessageCount(), 1);
    EXPECT_FALSE(t.root.BroadcastOnChannel("Video", "Beep", 0));
}

TEST(StateMessages, EmptyOrOverlongChannelNamesAreRefused)
{
    MessageTree t;
    // Free channel slots hold empty names; an empty name must not match them.
    EXPECT_FALSE(t.b->AddChannel(""));
    // A null name is refused like an empty one, both when adding a channel and when broadcasting
    // on it.
    EXPECT_FALSE(t.b->AddChannel(nullptr));
    EXPECT_FALSE(t.b->IsListening(""));
    EXPECT_FALSE(t.root.BroadcastOnChannel("", "Beep", 0));
    EXPECT_FALSE(t.root.BroadcastOnChannel(nullptr, "Beep", 0));
    EXPECT_EQ(t.b->QueuedMessageCount() + t.a->QueuedMessageCount(), 0);
    // A 32-character name is refused, while 31 characters are accepted.
    EXPECT_FALSE(t.b->AddChannel(std::string(32, 'c').c_str()));
    EXPECT_TRUE(t.b->AddChannel(std::string(31, 'c').c_str()));
}

TEST(StateMessages, EightChannelsAtMost)
{
    MessageTree t;
    // Eight distinct channels fill every slot. A ninth is refused until one is removed, and then
    // it is accepted.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(t.b->AddChannel(Numbered("ch", i).c_str()));
    }
    EXPECT_FALSE(t.b->AddChannel("ch8"));
    t.b->RemoveChannel("ch3");
    EXPECT_TRUE(t.b->AddChannel("ch8"));
}

TEST(StateMessages, BuiltInLeaveMessageMakesTheReceiverLeave)
{
    MessageTree t;
    bool gone = false;
    // The flag turns true once B has been deleted.
    t.b->destroyed = &gone;
    t.root.Broadcast("B", "ST_LeaveState", 0);
    t.root.Run();
    // It leaves in the same frame: the leave step follows the message step.
    EXPECT_TRUE(gone);
    // A has no child left once B has gone.
    EXPECT_EQ(t.a->GetChild(), nullptr);
    EXPECT_NE(trace.Take().find("B:Msg(ST_LeaveState) B:OnLeaveRequest B:FirstLeave B:Leave"), std::string::npos);
}

TEST(StateMessages, BuiltInMinimiseMessageStartsAMinimise)
{
    MessageTree t;
    t.root.Broadcast("B", "ST_Minimize", 0);
    t.root.Broadcast("B", "ST_Minimize", 0);  // already pending: nothing more
    t.root.Run();
    // Both messages are handled, but only the first starts OnMinimize. The minimise finishes
    // within this Run, and B's Main is not called.
    EXPECT_EQ(trace.Take(), "B:Msg(ST_Minimize) B:OnMinimize B:Msg(ST_Minimize) B:MinimizePoll B:MinimizeDone "
                            "S:Main A:Main Root:Main");
    EXPECT_TRUE(t.b->IsMinimised());
}

TEST(StateMessages, PostedInitRecordIsQueuedWithASender)
{
    MessageTree t;
    StateMessage m;
    m.Init();
    StrCopyN(m.name, "Posted", kStateMessageNameSize);
    // PostMessage queues straight onto B, with no broadcast involved.
    t.b->PostMessage(&m);
    EXPECT_EQ(t.b->QueuedMessageCount(), 1);
    const BaseState* sender = nullptr;
    t.b->onMessage = [&](StateMessage* got) {
        sender = got->sender;
    };
    t.root.Run();
    // A record posted this way arrives with the receiving state itself as sender.
    EXPECT_EQ(sender, t.b);
    EXPECT_NE(trace.Take().find("B:Msg(Posted)"), std::string::npos);
    // A null record queues nothing.
    t.b->PostMessage(nullptr);
    EXPECT_EQ(t.b->QueuedMessageCount(), 0);
}

TEST(StateMessages, SenderKeepsItsLastEightMessagesInARing)
{
    MessageTree t;
    // The index starts at 0 and moves down one per copied message. One broadcast leaves it at 7,
    // with entry 0 holding that newest message.
    EXPECT_EQ(t.root.GetMessagePathIndex(), 0);
    t.root.Broadcast("B", "m0", 0);
    EXPECT_EQ(t.root.GetMessagePathIndex(), 7);
    EXPECT_EQ(t.root.GetMessagePath(0).receiver, t.b);
    EXPECT_STREQ(t.root.GetMessagePath(0).message.name, "m0");
    for (int i = 1; i <= 8; ++i) {
        t.root.Broadcast("B", Numbered("m", i).c_str(), 0);
    }
    // Nine copies: the index went round once and the oldest entry was written over.
    EXPECT_EQ(t.root.GetMessagePathIndex(), 7);
    // Entries count back from the newest, so entry 0 holds m8 and entry 1 holds m7.
    EXPECT_STREQ(t.root.GetMessagePath(0).message.name, "m8");
    EXPECT_STREQ(t.root.GetMessagePath(1).message.name, "m7");

    // Null arguments are refused with an error naming the state that owns the ring.
    t.root.AddMessagePath(nullptr, nullptr);
    EXPECT_TRUE(t.log.Contains("ERROR : Invalid parameters passed to AddMessagePath in Root"));
}

TEST(StateMessages, IsStateInTreeSearchesTheWholeTree)
{
    MessageTree t;
    // The search is not limited to a state's own branch: S finds B, which is a child of A, and B
    // finds both S and Root.
    EXPECT_TRUE(t.s->IsStateInTree("B"));
    EXPECT_TRUE(t.b->IsStateInTree("S"));
    EXPECT_TRUE(t.b->IsStateInTree("Root"));
    // Names match case-sensitively, and a null name finds nothing.
    EXPECT_FALSE(t.b->IsStateInTree("b"));
    EXPECT_FALSE(t.b->IsStateInTree(nullptr));
}
