// The internal stage machine: definition, validity and its report, events and transitions,
// leaving only from exit stages, and a machine without a stage where it starts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "states/stage_machine.h"
#include "tests/support/state_test_support.h"

namespace {

// Each stage call is written to the shared trace as the stage's name, a colon and the call. Tests
// can then read stage calls in order alongside the state's own calls.
class TestStage : public StageClass {
public:
    void Main() override { Record("Main"); }
    void Draw() override { Record("Draw"); }
    void Leave() override { Record("Leave"); }
    void Enter() override { Record("Enter"); }

private:
    void Record(const char* call) { trace.Add(std::string(name) + ":" + call); }
};

// A state that defines its machine while it enters and owns the stage objects.
class MachineState : public TestState {
public:
    // The definition runs in enterOnce, so the machine is built when the state first enters, not
    // when it is constructed. Tests that call Run directly on a MachineState rely on this.
    explicit MachineState(std::function<void(MachineState&)> define) : TestState("M")
    {
        enterOnce = [this, define] {
            define(*this);
        };
    }
    // Four stage objects cover the largest machine defined in these tests. They live exactly as
    // long as the state that holds them.
    TestStage stage[4];
};

// The non-empty lines of a text, each without the log's one-space indent.
std::vector<std::string> ReportLines(const std::string& text)
{
    // Only lines from the first one that begins with O--- onwards are kept, so log text written
    // before the report is left out of the comparison.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inReport = false;
    while (std::getline(in, line)) {
        // Log lines carry a one-space indent, and dropping it lets them match the fixture file as
        // written.
        if (!line.empty() && line[0] == ' ') {
            line.erase(0, 1);
        }
        if (line.empty()) {
            continue;
        }
        // inReport is never reset, so every non-empty line after the first report header is
        // collected.
        if (line.rfind("O---", 0) == 0) {
            inReport = true;
        }
        if (inReport) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> FixtureLines(const char* name)
{
    // A missing fixture file yields an empty vector, which is why the caller asserts that the
    // result is not empty.
    std::ifstream in(std::string(QUORVEX_FIXTURES) + "/states/" + name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Idle -10-> Busy -20-> Done (exit), Busy -30-> Idle; Idle is the default stage.
void DefineThreeStages(MachineState& m, uint8_t start)
{
    // Only the start stage differs between callers. Events 10, 20 and 30 are the cells that later
    // tests spawn.
    m.CreateStateMachine(3);
    m.AddStage(0, "Idle", &m.stage[0]);
    m.AddStage(1, "Busy", &m.stage[1]);
    m.AddStage(2, "Done", &m.stage[2]);
    m.SetTransition(0, 1, 10);
    m.SetTransition(1, 2, 20);
    m.SetTransition(1, 0, 30);
    // Idle, as the default stage, is where events with no matching transition can fall back to.
    m.SetDefaultStage(0);
    m.SetAsExit(2);
    // The start stage is set last, after the exit is marked, because setting it runs the validity
    // check that prints the report.
    m.SetStartStage(start);
}

// Root with an entered machine state as child.
struct MachineTree {
    LogCapture log;
    TestRoot root;
    MachineState* m;
    explicit MachineTree(std::function<void(MachineState&)> define)
    {
        // The second Run enters the newly spawned state, which runs its definition. The trace is
        // then cleared.
        root.Run();
        m = new MachineState(std::move(define));
        root.SpawnState(m, false, false);
        root.Run();
        trace.Take();
    }
};

}  // namespace

TEST(StageMachine, ReportOfAValidMachine)
{
    MachineTree t([](MachineState& m) { DefineThreeStages(m, 0); });
    EXPECT_TRUE(t.m->IsStateMachineValid());
    const std::vector<std::string> expected = FixtureLines("valid_machine_report.txt");
    ASSERT_FALSE(expected.empty());
    // The whole report, from its header down, must match the fixture line for line.
    EXPECT_EQ(ReportLines(t.log.Text()), expected);
}

TEST(StageMachine, StartBeforeTheOnlyExitIsInvalidUntilTheExitIsMarked)
{
    LogCapture log;
    MachineState m([](MachineState& s) {
        s.CreateStateMachine(2);
        s.AddStage(0, "A", &s.stage[0]);
        s.AddStage(1, "B", &s.stage[1]);
        s.SetTransition(0, 1, 1);
        s.SetStartStage(0);
        // The check fails before any exit exists. The same machine passes once stage 1 is marked
        // as an exit.
        EXPECT_FALSE(s.IsStateMachineValid());
        s.SetAsExit(1);
        EXPECT_TRUE(s.IsStateMachineValid());
    });
    // Calling Run directly on the unattached state enters it, which runs the definition.
    m.Run();
    const std::string text = log.Text();
    EXPECT_NE(text.find("-O- CRITICAL     - There are no exit paths\n"), std::string::npos);
    EXPECT_NE(text.find("\nMACHINE IS INVALID\n"), std::string::npos);
    // Only the start stage prints a report; the later check runs silently.
    EXPECT_EQ(text.find("MACHINE IS VALID"), std::string::npos);
    EXPECT_EQ(log.Count("Internal State Machine Report"), 1);
}

TEST(StageMachine, ValidityReportFindsEachFault)
{
    struct Case {
        const char* what;
        std::function<void(MachineState&)> define;
        bool valid;
        std::vector<std::string> lines;
    };
    // Each case asserts only the lines it lists, found anywhere in the log, plus the validity
    // result.
    const Case cases[] = {
        {"isolated stages without a start stage",
         [](MachineState& s) {
             s.CreateStateMachine(3);
             s.AddStage(0, "A", &s.stage[0]);
             s.AddStage(1, "B", &s.stage[1]);
             s.AddStage(2, "C", &s.stage[2]);
             // Only B has an incoming transition, so A and C count as isolated. No start stage is
             // set either.
             s.SetTransition(0, 1, 4);
             s.SetAsExit(1);
         },
         false,
         {"Stage \"A\" is isolated (has no transitione to it)\n",
          "Stage \"C\" is isolated (has no transitione to it)\n", "-O- CRITICAL     - There is no initial stage\n",
          "-O- CRITICAL     - 2 stages are isolated\n"}},
        {"transition to a missing stage",
         [](MachineState& s) {
             s.CreateStateMachine(3);
             s.AddStage(0, "A", &s.stage[0]);
             s.AddStage(1, "B", &s.stage[1]);
             s.SetTransition(0, 1, 6);
             // Stage 2 was never added, so the transition for event 5 points at nothing and makes
             // the machine invalid.
             s.SetTransition(0, 2, 5);
             s.SetAsExit(1);
             s.SetStartStage(0);
         },
         false,
         {"Transition for event 5 goes to non-existant stage 2\n", "\nMACHINE IS INVALID\n"}},
        {"one stage",
         [](MachineState& s) {
             s.CreateStateMachine(1);
             s.AddStage(0, "Only", &s.stage[0]);
             // A single stage that is both start and exit is valid. The missing default stage and
             // the one-stage size are only non-critical notes.
             s.SetAsExit(0);
             s.SetStartStage(0);
         },
         true,
         {"Exit stage \"Only\" is 0 steps from the initial state\n", "-O- NON-CRITICAL - There is no default stage\n",
          "-O- NON-CRITICAL - Machine only has 1 state.\n", "\nMACHINE IS VALID\n"}},
        {"too many events",
         [](MachineState& s) {
             s.CreateStateMachine(4);
             for (uint8_t i = 0; i < 4; ++i) {
                 s.AddStage(i, "S", &s.stage[i]);
             }
             for (uint8_t from = 0; from < 4; ++from) {
                 for (uint8_t to = 0; to < 4; ++to) {
                     // from * 4 + to + 1 gives each of the 16 cells its own event, 1 through 16;
                     // for example, from 2 to 3 uses event 12. That many events triggers the
                     // critical note, yet the machine is still judged valid.
                     s.SetTransition(from, to, from * 4 + to + 1);
                 }
             }
             s.SetAsExit(3);
             s.SetStartStage(0);
         },
         true,
         {"-O- CRITICAL     - Machine is too inefficient to check properly, there are to many "
          "different events\n"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogCapture log;
        MachineState m(k.define);
        m.Run();
        // Asks for the check and its report again, after the definition has already run during
        // entry.
        m.CheckStateMachine(true);
        EXPECT_EQ(m.IsStateMachineValid(), k.valid);
        const std::string text = log.Text();
        for (const std::string& line : k.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        }
    }
}

TEST(StageMachine, StageReachedOnlyThroughTwoDefaultTransitionsMayBeUnreachable)
{
    LogCapture log;
    MachineState m([](MachineState& s) {
        s.CreateStateMachine(4);
        s.AddStage(0, "A", &s.stage[0]);
        s.AddStage(1, "B", &s.stage[1]);
        s.AddStage(2, "C", &s.stage[2]);
        s.AddStage(3, "D", &s.stage[3]);
        s.SetDefaultTransition(0, 2);  // A -> C
        s.SetDefaultTransition(2, 1);  // C -> B, but B was passed before C had a distance
        s.SetDefaultTransition(1, 3);  // B -> D
        s.SetAsExit(3);
        s.SetStartStage(0);
    });
    m.Run();
    // The expected lines give B a distance of 2 through A and C. Even so, D, which is reached only
    // from B, is reported as having no path, and the machine is judged invalid.
    EXPECT_FALSE(m.IsStateMachineValid());
    const std::string text = log.Text();
    EXPECT_NE(text.find("Stage      \"B\" is 2 steps from the initial state\n"), std::string::npos);
    EXPECT_NE(text.find("No path exists from initial stage to exit stage \"D\"\n"), std::string::npos);
    EXPECT_NE(text.find("-O- CRITICAL     - some stages cannot be reachd\n"), std::string::npos);
    EXPECT_NE(text.find("-O- CRITICAL     - Some exit paths cannot be reached\n"), std::string::npos);
}

TEST(StageMachine, UninitialisedMachineReportsSo)
{
    LogCapture log;
    TestState s("Plain");
    // A state that never created a machine fails the check and logs that it is not initialised.
    EXPECT_FALSE(s.CheckStateMachine(true));
    EXPECT_TRUE(log.Contains("-O- Not Initialised\n"));
}

TEST(StageMachine, StagesRunAroundTheStateAndEventsApplyAfterMain)
{
    // Start stage 1, yet the machine stands on stage 0 when the state starts running.
    MachineTree t([](MachineState& m) { DefineThreeStages(m, 1); });
    ASSERT_TRUE(t.m->IsStateMachineValid());
    EXPECT_EQ(t.m->GetCurrentStageIndex(), 0);
    // Building the machine calls no stage method, not even Enter on a stage.
    EXPECT_EQ(trace.Take(), "");

    t.m->main = [&] {
        // Only one event is accepted per Main: the first is taken, and the second in the same Main
        // is refused and logged.
        EXPECT_TRUE(t.m->SpawnEvent(10));
        EXPECT_FALSE(t.m->SpawnEvent(20));
        return -1;
    };
    Frame(t.root);
    // The current stage's Main runs before the state's Main. The pending event is applied right
    // after M's Main, entering Busy without a Leave on Idle, and Draw then reaches the new stage.
    EXPECT_EQ(trace.Take(), "Idle:Main M:Main Busy:Enter Root:Main Root:Draw M:Draw Busy:Draw");
    EXPECT_EQ(t.log.Count("STATE WARNING : attempt to issus multiple events in M\n"), 1);
    EXPECT_EQ(t.m->GetCurrentStageIndex(), 1);
    // Applying the event clears the pending slot back to kNoEvent.
    EXPECT_EQ(t.m->GetPendingEvent(), kNoEvent);
}

TEST(StageMachine, StateLeavesOnlyFromAnExitStage)
{
    MachineTree t([](MachineState& m) { DefineThreeStages(m, 0); });
    uint16_t event = kNoEvent;
    t.m->main = [&] {
        if (event != kNoEvent) {
            t.m->SpawnEvent(event);
        }
        event = kNoEvent;
        return 1;
    };
    t.root.Run();
    EXPECT_EQ(t.m->GetInternalState(), ST_CURRENT);  // Idle is no exit
    // A leave request on a non-exit stage returns 0 and keeps the state, though the current
    // stage's Leave is still called.
    EXPECT_EQ(t.m->RequestLeave(), 0);
    EXPECT_NE(trace.Take().find("Idle:Leave"), std::string::npos);

    event = 10;
    t.root.Run();
    event = 20;
    t.root.Run();
    // Events 10 and then 20 walk the machine from Idle to Busy to Done, the exit stage, and the
    // state is deleted by the next Run.
    EXPECT_EQ(t.m->GetCurrentStageIndex(), 2);
    EXPECT_TRUE(DeletedByNextRun(t.root, t.m));
}

TEST(StageMachine, AskingForTheCurrentExitStageMakesTheStateLeave)
{
    MachineTree t([](MachineState& m) {
        m.CreateStateMachine(2);
        m.AddStage(0, "Start", &m.stage[0]);
        m.AddStage(1, "End", &m.stage[1]);
        m.SetTransition(0, 1, 1);
        m.SetAsExit(1);
        m.SetStartStage(0);
    });
    t.m->main = [&] {
        // Asking for the current stage while it is an exit stage is what starts the leave. The
        // returned stage is ignored.
        t.m->GetCurrentStage();
        return -1;
    };
    t.root.Run();
    EXPECT_EQ(t.m->GetInternalState(), ST_CURRENT);
    t.m->SpawnEvent(1);
    t.root.Run();  // the event moves the machine on after this Main
    // Main ran on Start before the event moved the machine to End, so the state is still current.
    // Only the next Main sees End.
    EXPECT_EQ(t.m->GetInternalState(), ST_CURRENT);
    EXPECT_TRUE(DeletedByNextRun(t.root, t.m));
}

TEST(StageMachine, EventsFallBackToDefaultTransitionThenDefaultStage)
{
    MachineTree t([](MachineState& m) {
        m.CreateStateMachine(3);
        m.AddStage(0, "Idle", &m.stage[0]);
        m.AddStage(1, "Busy", &m.stage[1]);
        m.AddStage(2, "Done", &m.stage[2]);
        m.SetTransition(0, 1, 10);
        m.SetTransition(1, 2, 20);
        m.SetDefaultTransition(1, 2);
        m.SetAsExit(2);
        m.SetStartStage(0);
    });
    // Turns on the machine's debug log lines, which are checked below.
    stateDebug.debugMachine = 1;
    auto step = [&](uint16_t event) {
        EXPECT_TRUE(t.m->SpawnEvent(event));
        // StepStateMachine applies the pending event at once, without needing a Run.
        t.m->StepStateMachine();
        return static_cast<int>(t.m->GetCurrentStageIndex());
    };
    EXPECT_EQ(step(99), 0);  // no cell, no default transition, no default stage
    EXPECT_TRUE(
        t.log.Contains("STATE WARNING : no state transition exists from stage \"Idle\" for event 99 in state M\n"));
    EXPECT_EQ(step(10), 1);
    EXPECT_EQ(step(77), 2);  // Busy's default transition
    const std::string text = t.log.Text();
    EXPECT_NE(text.find("STATE DEBUG M::StateMachine SpawnEvent : 10\n"), std::string::npos);
    EXPECT_NE(text.find("STATE DEBUG M::StateMachine transition : \"Idle\" -> \"Busy\"\n"), std::string::npos);
    EXPECT_NE(text.find("STATE DEBUG M::StateMachine transition : \"Busy\" -> \"Done\"\n"), std::string::npos);
}

TEST(StageMachine, EventWithNoTransitionFallsBackToTheDefaultStage)
{
    MachineTree d([](MachineState& m) { DefineThreeStages(m, 0); });
    stateDebug.debugMachine = 1;
    // Event 10 moves the machine to Busy. Event 55 has no cell from Busy, and Busy has no default
    // transition in this machine, so the default stage Idle is taken.
    EXPECT_TRUE(d.m->SpawnEvent(10));
    d.m->StepStateMachine();
    EXPECT_TRUE(d.m->SpawnEvent(55));
    d.m->StepStateMachine();
    EXPECT_EQ(d.m->GetCurrentStageIndex(), 0);  // the default stage
    EXPECT_TRUE(d.log.Contains("STATE DEBUG M::StateMachine defaulted : \"Busy\" -> \"Idle\"\n"));
}

TEST(StageMachine, MachineWithoutAStageWhereItStartsRunsSafely)
{
    MachineTree t([](MachineState& m) {
        m.CreateStateMachine(3);
        m.AddStage(1, "A", &m.stage[1]);
        m.AddStage(2, "B", &m.stage[2]);
        m.SetTransition(0, 1, 5);
        m.SetTransition(1, 2, 7);
        m.SetAsExit(2);
        m.SetStartStage(1);
    });
    ASSERT_TRUE(t.m->IsStateMachineValid());
    // Stage 0 was never added, so the machine stands on an empty stage. No stage object is
    // returned, and no stage Main or Draw appears in the trace.
    EXPECT_EQ(t.m->GetCurrentStage(), nullptr);
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "M:Main Root:Main Root:Draw M:Draw");
    // Event 5 leaves the empty stage 0 for A, and A's Enter runs right after M's Main.
    t.m->SpawnEvent(5);
    Frame(t.root);
    EXPECT_EQ(trace.Take(), "M:Main A:Enter Root:Main Root:Draw M:Draw A:Draw");
    t.m->RequestLeave();
    // The current stage's Leave runs before the state's OnLeaveRequest.
    EXPECT_EQ(trace.Take(), "A:Leave M:OnLeaveRequest");
}

TEST(StageMachine, MisuseAndBadIndexesAreErrors)
{
    struct Case {
        const char* what;
        std::function<void(MachineState&)> call;
        const char* error;
    };
    // Each case makes its call during entry. Every case must log its error and record exactly one
    // quit request.
    const Case cases[] = {
        {"too many stages", [](MachineState& m) { m.CreateStateMachine(255); },
         "Invalid attempt to create to many internal states in M"},
        {"no stages", [](MachineState& m) { m.CreateStateMachine(0); },
         "Invalid attempt to create to many internal states in M"},
        {"stage index out of range",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             // Index 2 is one past the last stage of a two-stage machine.
             m.AddStage(2, "X", &m.stage[0]);
         },
         "Invalid parameters passed to AddStage in M"},
        {"stage twice",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.AddStage(0, "X", &m.stage[0]);
             m.AddStage(0, "Y", &m.stage[1]);
         },
         "Internal state machine already contains stage - in M"},
        {"transition out of range",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.SetTransition(0, 2, 1);
         },
         "Invalid parameters passed to SetTransition in M"},
        {"transition without a machine", [](MachineState& m) { m.SetTransition(0, 0, 1); },
         "Invalid parameters passed to SetTransition in M"},
        {"default transition to a missing stage",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.AddStage(0, "X", &m.stage[0]);
             m.SetDefaultTransition(0, 1);
         },
         "Invalid parameters passed to SetDefaultTransition in M"},
        {"missing default stage",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.SetDefaultStage(1);
         },
         "Attempt to set non-existant stage as default in M"},
        {"missing start stage",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.SetStartStage(1);
         },
         "Attempt to set non-existant stage as start in M"},
        {"missing exit stage",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.SetAsExit(1);
         },
         "Attempt to set non-existant stage as exit in M"},
        {"exit out of range",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             m.SetAsExit(9);
         },
         "Invalid parameters passed to SetAsExit in M"},
        {"event to an invalid machine", [](MachineState& m) { m.SpawnEvent(1); },
         "Attempted to spawn an event to an invalid state machine in M"},
        {"step of an invalid machine", [](MachineState& m) { m.StepStateMachine(); },
         "Attempted to apply an event to an invalid state machine in M"},
        {"lookup without a machine", [](MachineState& m) { m.GetTransitionByDest(0, 0); }, "Empty state machine in M"},
        {"lookup out of range",
         [](MachineState& m) {
             m.CreateStateMachine(2);
             // A lookup with stage 3 in a two-stage machine returns null as well as logging the
             // error.
             EXPECT_EQ(m.GetTransitionByEvent(3, 1), nullptr);
         },
         "Invalid parameters passed to GetTransitionByEvent in M"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogCapture log;
        MachineState m(k.call);
        m.Run();
        EXPECT_TRUE(log.Contains(std::string("ERROR : ") + k.error)) << log.Text();
        EXPECT_EQ(log.quits, 1);
    }
}

TEST(StageMachine, MachineCannotBeRedefinedOnceRunning)
{
    MachineTree t([](MachineState& m) { DefineThreeStages(m, 0); });
    // Once the state is running, a second CreateStateMachine is refused, and the existing
    // definition stays valid and unchanged.
    t.m->CreateStateMachine(2);
    EXPECT_TRUE(t.log.Contains("ERROR : Invalid attempt to redefine internal state machine in M"));
    EXPECT_TRUE(t.m->IsStateMachineValid());
    // Idle's cell for event 10 and its cell towards Busy are the same transition, found by either
    // key.
    EXPECT_EQ(t.m->GetTransitionByEvent(0, 10), t.m->GetTransitionByDest(0, 1));
    // Looking up kNoEvent from Idle finds no transition.
    EXPECT_EQ(t.m->GetTransitionByEvent(0, kNoEvent), nullptr);
}
