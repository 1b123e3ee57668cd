// The optional internal machine of stages of a state: its definition while the state enters,
// its events and transitions while it runs, and the validity check with its printed report.
#include <cstring>
#include <vector>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/node_class.h"
#include "states/base_state.h"
#include "states/state_debug.h"

namespace {

// Null stages and unnamed stages both give an empty string, so every report line can pass the
// result to %s without a check.
const char* StageName(const StageClass* stage)
{
    return stage != nullptr && stage->name != nullptr ? stage->name : "";
}

void LogRule()
{
    // The buffer holds an 'O', 88 dashes, a closing 'O' and the terminator, giving a 90-character
    // rule on one line.
    char rule[91];
    rule[0] = 'O';
    std::memset(rule + 1, '-', 88);
    rule[89] = 'O';
    rule[90] = '\0';
    LogLine("%s\n", rule);
}

// One check of a stage machine: the table it reads, whether it prints its report, and what it
// has counted so far. The checks run in the order their report lines appear.
struct MachineCheck {
    // Indexed by stage index with n entries; a slot stays null until AddStage fills it, and the
    // checks skip null slots.
    StageClass** stages;
    // An n by n table in which the cell for a move from stage f to stage t sits at t * n + f, so
    // the cells of one source stage are n apart.
    const StageTransition* transitions;
    int n;
    bool print;
    // Starts as whether the state has an initial stage, and each check may only clear it, never
    // set it back.
    bool valid;
    int distinctEvents = 0;
    int exits = 0;
    int isolated = 0;
    int unreachable = 0;
    // Starts equal to exits in CountExits and loses one for each exit stage left unreached, so
    // PrintSummary can compare the two counts.
    int reachableExits = 0;

    // Every transition goes to a stage that exists.
    void CheckDestinations()
    {
        // Scans every cell, including cells never set; a destination of kNoStage marks a cell to
        // skip.
        for (int i = 0; i < n * n; ++i) {
            const StageTransition& cell = transitions[i];
            if (cell.destination == kNoStage) {
                continue;
            }
            // The range test comes first, so stages is never indexed past n.
            if (cell.destination >= n || stages[cell.destination] == nullptr) {
                valid = false;
                if (print) {
                    LogLine("Transition for event %d goes to non-existant stage %d\n", cell.event, cell.destination);
                }
            }
        }
    }

    // Distinct events over the whole table.
    void CountDistinctEvents()
    {
        // One flag per possible event value below kNoEvent; kNoEvent itself is skipped before
        // indexing, and SetTransition rejects larger events.
        std::vector<uint8_t> seen(kNoEvent, 0);
        for (int i = 0; i < n * n; ++i) {
            const uint16_t e = transitions[i].event;
            if (e == kNoEvent || seen[e]) {
                continue;
            }
            seen[e] = 1;
            ++distinctEvents;
        }
    }

    // A machine needs at least one exit.
    void CountExits()
    {
        for (int s = 0; s < n; ++s) {
            // Only non-null stages marked by SetAsExit count toward the exit total.
            if (stages[s] == nullptr || !stages[s]->isExit) {
                continue;
            }
            ++exits;
            if (print) {
                LogLine("Stage \"%s\" is a valid exit\n", StageName(stages[s]));
            }
        }
        // An empty machine or one with no exit is invalid even when every other check passes.
        if (n == 0 || exits == 0) {
            valid = false;
        }
        reachableExits = exits;
    }

    // Without an initial stage all that can be said is which stages nothing leads to.
    void FindIsolatedStages(int defaultStage)
    {
        for (int s = 0; s < n; ++s) {
            if (stages[s] == nullptr) {
                continue;
            }
            // The default stage gets one link for free, because StepStateMachine falls back to it
            // when nothing else matches.
            int inLinks = s == defaultStage ? 1 : 0;
            // Each stage scans the whole table, so this check costs n cubed cell reads.
            for (int i = 0; i < n * n; ++i) {
                if (transitions[i].destination == s) {
                    ++inLinks;
                }
            }
            if (inLinks > 0) {
                continue;
            }
            // For example, with n = 3, if no cell leads to stage 2 and stage 2 is not the default
            // stage, it is reported as isolated and the machine becomes invalid.
            valid = false;
            if (print) {
                LogLine("Stage \"%s\" is isolated (has no transitione to it)\n", StageName(stages[s]));
            }
            ++isolated;
        }
    }

    // Steps from the initial stage to every stage, by relaxation over the event table: from
    // each stage, each event leads to the cell with the lowest destination index holding it.
    void MeasureDistances(int startStage, int defaultStage)
    {
        for (int s = 0; s < n; ++s) {
            if (stages[s] != nullptr) {
                // kNoStage stands for "not reached yet", and the default stage starts one step
                // away through the fallback. A start stage that is also the default is then set
                // back to 0 by the next line.
                stages[s]->distance = s == defaultStage ? 1 : kNoStage;
            }
        }
        stages[startStage]->distance = 0;

        // Shared by every row and every round; RelaxFrom writes the current source stage into it
        // and clears its own marks again before it returns.
        std::vector<int> firstOfEvent(kNoEvent, -1);
        bool changed = true;
        int rounds = 0;
        // The rounds end when a full round lowers nothing, or after 2 * n rounds; with n = 4 that
        // is at most 8 rounds.
        while (changed && rounds < 2 * n) {
            changed = false;
            ++rounds;
            for (int from = 0; from < n; ++from) {
                if (RelaxFrom(from, firstOfEvent)) {
                    changed = true;
                }
            }
        }
        // Still changing after the round limit means the distances may not be final, and only the
        // report says so.
        if (changed && print) {
            LogLine("%s", "linkage search timed out\n");
        }

        // A stage's default transition is one more step.
        for (int s = 0; s < n; ++s) {
            StageClass* source = stages[s];
            if (source == nullptr || source->distance == kNoStage) {
                continue;
            }
            // A stage whose default transition was never set to a valid index is skipped by the
            // range test below.
            const uint8_t d = source->defaultTransition;
            if (d >= n || stages[d] == nullptr) {
                continue;
            }
            // This is a single pass in stage order after the event rounds, and a distance lowered
            // here is not pushed further through events.
            if (source->distance + 1 < stages[d]->distance) {
                stages[d]->distance = static_cast<uint8_t>(source->distance + 1);
            }
        }
    }

    // One stage's row of the relaxation; true when a distance became shorter.
    bool RelaxFrom(int from, std::vector<int>& firstOfEvent)
    {
        StageClass* source = stages[from];
        // Stages not reached yet have no distance to pass on, so their row is skipped this round.
        if (source == nullptr || source->distance == kNoStage) {
            return false;
        }
        bool changed = false;
        // The row is read in ascending destination order, so the first cell holding an event is
        // the one with the lowest destination; GetTransitionByEvent picks the same cell at run
        // time.
        for (int to = 0; to < n; ++to) {
            const StageTransition& cell = transitions[to * n + from];
            if (cell.event == kNoEvent) {
                continue;
            }
            // Only the lowest destination of each event from this stage counts.
            if (firstOfEvent[cell.event] == from) {
                continue;
            }
            firstOfEvent[cell.event] = from;
            if (cell.destination >= n || stages[cell.destination] == nullptr) {
                continue;
            }
            StageClass* target = stages[cell.destination];
            // For example, if the source is 2 steps away and the target is unreached or 4 steps
            // away, the target becomes 3 steps away and the round is marked as changed.
            if (source->distance + 1 < target->distance) {
                target->distance = static_cast<uint8_t>(source->distance + 1);
                changed = true;
            }
        }
        // The marks of this row are cleared for the next stage of the round.
        for (int to = 0; to < n; ++to) {
            const uint16_t e = transitions[to * n + from].event;
            if (e != kNoEvent) {
                firstOfEvent[e] = -1;
            }
        }
        return changed;
    }

    void ReportDistances()
    {
        // Runs after MeasureDistances, so any stage still at kNoStage could not be reached from
        // the initial stage by events, by default transitions or through the default stage.
        for (int s = 0; s < n; ++s) {
            StageClass* stage = stages[s];
            if (stage == nullptr) {
                continue;
            }
            if (stage->distance == kNoStage) {
                valid = false;
                ++unreachable;
                if (stage->isExit) {
                    --reachableExits;
                }
                if (print) {
                    LogLine(stage->isExit ? "No path exists from initial stage to exit stage \"%s\"\n"
                                          : "No path exists from initial stage to stage \"%s\"\n",
                            StageName(stage));
                }
            } else if (print) {
                LogLine(stage->isExit ? "Exit stage \"%s\" is %d steps from the initial state\n"
                                      : "Stage      \"%s\" is %d steps from the initial state\n",
                        StageName(stage), stage->distance);
            }
        }
    }

    // Each line is tested on its own, so several critical lines may appear together; the final
    // verdict is the value passed in, not one worked out here.
    void PrintSummary(int startStage, int defaultStage, bool machineValid) const
    {
        LogLine("%s", "");
        if (startStage == kNoStage) {
            LogLine("%s", "-O- CRITICAL     - There is no initial stage\n");
        }
        if (defaultStage == kNoStage) {
            LogLine("%s", "-O- NON-CRITICAL - There is no default stage\n");
        }
        if (unreachable > 0) {
            LogLine("%s", "-O- CRITICAL     - some stages cannot be reachd\n");
        }
        if (reachableExits < exits) {
            LogLine("%s", "-O- CRITICAL     - Some exit paths cannot be reached\n");
        }
        if (exits > 0) {
            LogLine("-O- NON-CRITICAL - There are %d exit paths\n", exits);
        }
        if (exits == 0) {
            LogLine("%s", "-O- CRITICAL     - There are no exit paths\n");
        }
        if (isolated > 0) {
            LogLine("-O- CRITICAL     - %d stages are isolated\n", isolated);
        }
        // For example, a machine with 3 stages and 12 or more distinct events gets the
        // inefficiency line.
        if (distinctEvents >= 4 * n) {
            LogLine("%s", "-O- CRITICAL     - Machine is too inefficient to check properly, there are "
                          "to many different events\n");
        }
        if (n == 1) {
            LogLine("%s", "-O- NON-CRITICAL - Machine only has 1 state.\n");
        }
        LogLine("%s", machineValid ? "\nMACHINE IS VALID\n" : "\nMACHINE IS INVALID\n");
        LogLine("%s", "");
        LogRule();
    }
};

}  // namespace

// Only the pointer array and the table are released; the stage objects they point to are left
// alone here.
void BaseState::FreeStateMachine()
{
    MemFree(stages);
    MemFree(transitions);
    stages = nullptr;
    transitions = nullptr;
    stageCount = 0;
    machineValid = 0;
}

// The machine may only be defined while its state enters.
bool BaseState::MachineDefinable()
{
    // Definition calls made in any other phase are refused with a logged error, so a running
    // machine cannot be changed.
    if (internalState == ST_ENTER) {
        return true;
    }
    LogErrorLine("Invalid attempt to redefine internal state machine in %s", name);
    return false;
}

// The current stage, or null when its index holds no stage: a machine may be valid without a
// stage at index 0, where it starts.
StageClass* BaseState::CurrentStageOrNull() const
{
    // Guards both an undefined machine and a currentStage index beyond the stage count.
    if (stages == nullptr || currentStage >= stageCount) {
        return nullptr;
    }
    return stages[currentStage];
}

void BaseState::CreateStateMachine(uint8_t n)
{
    if (!MachineDefinable()) {
        return;
    }
    // Accepts 1 to kMaxStages stages; a count of zero gets the same error text as one that is too
    // large.
    if (n < 1 || n > kMaxStages) {
        LogErrorLine("Invalid attempt to create to many internal states in %s", name);
        return;
    }
    // Any earlier machine is discarded first, so calling this again starts over with no stages, no
    // start stage and no default stage.
    FreeStateMachine();
    stages =
        static_cast<StageClass**>(MemAlloc(static_cast<uint32_t>(sizeof(StageClass*) * n), "Stages", kTrackLineBuffer));
    transitions = static_cast<StageTransition*>(
        MemAlloc(static_cast<uint32_t>(sizeof(StageTransition) * n * n), "Transitions", kTrackLineBuffer));
    // If either allocation fails, both are released and stageCount goes back to 0, leaving the
    // state with no machine.
    if (stages == nullptr || transitions == nullptr) {
        FreeStateMachine();
        return;
    }
    stageCount = n;
    machineValid = 0;
    startStage = kNoStage;
    defaultStage = kNoStage;
    for (int i = 0; i < n * n; ++i) {
        // Every cell is reset to the default StageTransition value before any transition is set.
        transitions[i] = StageTransition{};
    }
}

bool BaseState::AddStage(uint8_t index, const char* stageName, StageClass* stage)
{
    if (!MachineDefinable()) {
        return false;
    }
    if (stages == nullptr || index >= stageCount || stageName == nullptr || stage == nullptr) {
        LogErrorLine("Invalid parameters passed to AddStage in %s", name);
        return false;
    }
    // An index can be filled only once per machine; a second stage at the same index is refused.
    if (stages[index] != nullptr) {
        LogErrorLine("Internal state machine already contains stage - in %s", name);
        return false;
    }
    stage->index = index;
    stage->owner = this;
    stage->name = stageName;
    stages[index] = stage;
    // Each definition step reruns the check without printing, so machineValid always reflects the
    // definition so far.
    CheckStateMachine(false);
    return true;
}

void BaseState::SetTransition(uint8_t from, uint8_t to, uint16_t event)
{
    if (!MachineDefinable()) {
        return;
    }
    // Events of kNoEvent or above are rejected, which keeps kNoEvent free to mark an empty cell.
    if (from >= stageCount || to >= stageCount || event >= kNoEvent) {
        LogErrorLine("Invalid parameters passed to SetTransition in %s", name);
        return;
    }
    if (transitions == nullptr) {
        LogErrorLine("Empty state machine in %s", name);
        return;
    }
    // There is one cell per pair of stages, so setting the same pair again replaces its event. If
    // two destinations from one stage share an event, the lower destination index wins.
    StageTransition& cell = transitions[to * stageCount + from];
    cell.destination = to;
    cell.event = event;
    CheckStateMachine(false);
}

void BaseState::SetDefaultTransition(uint8_t from, uint8_t to)
{
    if (!MachineDefinable()) {
        return;
    }
    if (stages == nullptr || from >= stageCount || to >= stageCount || stages[from] == nullptr ||
        stages[to] == nullptr) {
        LogErrorLine("Invalid parameters passed to SetDefaultTransition in %s", name);
        return;
    }
    // StepStateMachine uses this destination when no cell from this stage matches the spawned
    // event.
    stages[from]->defaultTransition = to;
    CheckStateMachine(false);
}

// A stage index that a definition may name: in range and holding a stage. The error texts
// are this file's own constants, each with one %s for the state's name.
bool BaseState::DefinableStage(uint8_t s, const char* invalidText, const char* missingText)
{
    if (!MachineDefinable()) {
        return false;
    }
    if (stages == nullptr || s >= stageCount) {
        LogErrorLine(invalidText, name);
        return false;
    }
    if (stages[s] == nullptr) {
        LogErrorLine(missingText, name);
        return false;
    }
    return true;
}

void BaseState::SetDefaultStage(uint8_t s)
{
    if (!DefinableStage(s, "Invalid parameters passed to SetDefaultStage in %s",
                        "Attempt to set non-existant stage as default in %s")) {
        return;
    }
    defaultStage = s;
    CheckStateMachine(false);
}

void BaseState::SetStartStage(uint8_t s)
{
    if (!DefinableStage(s, "Invalid parameters passed to SetStartStage in %s",
                        "Attempt to set non-existant stage as start in %s")) {
        return;
    }
    startStage = s;
    // Only setting the start stage prints the full report. Before it is set, every check leaves
    // the machine invalid, because validity starts as whether there is a start stage.
    CheckStateMachine(true);
}

void BaseState::SetAsExit(uint8_t s)
{
    if (!DefinableStage(s, "Invalid parameters passed to SetAsExit in %s",
                        "Attempt to set non-existant stage as exit in %s")) {
        return;
    }
    stages[s]->isExit = 1;
    CheckStateMachine(false);
}

bool BaseState::SpawnEvent(uint16_t event)
{
    if (!machineValid) {
        LogErrorLine("Attempted to spawn an event to an invalid state machine in %s", name);
        return false;
    }
    // Only one event can wait at a time; a second one before StepStateMachine consumes the first
    // is refused with a warning, as is an out-of-range event.
    if (event < kNoEvent && pendingEvent == kNoEvent) {
        if (stateDebug.debugMachine) {
            LogLine("STATE DEBUG %s::StateMachine SpawnEvent : %d\n", name, event);
        }
        pendingEvent = event;
        return true;
    }
    LogLine("STATE WARNING : attempt to issus multiple events in %s\n", name);
    return false;
}

StageTransition* BaseState::GetTransitionByDest(uint8_t from, uint8_t to)
{
    if (transitions == nullptr) {
        LogErrorLine("Empty state machine in %s", name);
        return nullptr;
    }
    if (from >= stageCount || to >= stageCount) {
        LogErrorLine("Invalid parameters passed to GetTransitionByDest in %s", name);
        return nullptr;
    }
    // The pointer goes straight into the table and stays usable only until the machine is freed or
    // created again.
    return &transitions[to * stageCount + from];
}

StageTransition* BaseState::GetTransitionByEvent(uint8_t from, uint16_t event)
{
    if (transitions == nullptr) {
        LogErrorLine("Empty state machine in %s", name);
        return nullptr;
    }
    // kNoEvent never matches and returns null without logging, unlike the error cases around it.
    if (event == kNoEvent) {
        return nullptr;
    }
    if (from >= stageCount) {
        LogErrorLine("Invalid parameters passed to GetTransitionByEvent in %s", name);
        return nullptr;
    }
    // Walks the row of from in ascending destination order and returns the first cell holding the
    // event.
    for (int to = 0; to < stageCount; ++to) {
        StageTransition& cell = transitions[to * stageCount + from];
        if (cell.event == event) {
            return &cell;
        }
    }
    return nullptr;
}

StageClass* BaseState::GetCurrentStage()
{
    if (!machineValid) {
        return nullptr;
    }
    StageClass* stage = CurrentStageOrNull();
    // Reading the current stage has a side effect: on an exit stage it raises stageLeaveRequest.
    if (stage != nullptr && stage->isExit) {
        stageLeaveRequest = 1;
    }
    return stage;
}

void BaseState::StepStateMachine()
{
    if (!machineValid) {
        LogErrorLine("Attempted to apply an event to an invalid state machine in %s", name);
        return;
    }
    if (pendingEvent == kNoEvent) {
        return;
    }
    const uint16_t event = pendingEvent;
    // The pending event is cleared before the lookup, so it is used up even when no transition is
    // found.
    pendingEvent = kNoEvent;

    StageClass* current = CurrentStageOrNull();
    const StageTransition* t = GetTransitionByEvent(currentStage, event);
    uint8_t destination = kNoStage;
    const char* format = "STATE DEBUG %s::StateMachine transition : \"%s\" -> \"%s\"\n";
    // The destination is chosen in order: the event's cell, then the current stage's default
    // transition, then the state's default stage. For example, if stage 1 has no cell for event 7
    // but its default transition is 2, the machine moves to stage 2.
    if (t != nullptr && t->destination < stageCount) {
        destination = t->destination;
    } else if (current != nullptr && current->defaultTransition < stageCount) {
        destination = current->defaultTransition;
    } else if (defaultStage < stageCount) {
        destination = defaultStage;
        format = "STATE DEBUG %s::StateMachine defaulted : \"%s\" -> \"%s\"\n";
    } else {
        LogLine("STATE WARNING : no state transition exists from stage \"%s\" for event %d in "
                "state %s\n",
                StageName(current), event, name);
        return;
    }
    StageClass* next = stages[destination];
    if (stateDebug.debugMachine) {
        LogLine(format, name, StageName(current), StageName(next));
    }
    currentStage = destination;
    // Enter runs on every transition, including a transition from a stage back to itself.
    if (next != nullptr) {
        next->Enter();
    }
}

bool BaseState::CheckStateMachine(bool print)
{
    // Cleared up front, so an early return or a failed check always leaves the machine invalid.
    machineValid = 0;
    if (print) {
        LogRule();
        LogLine("%s : Internal State Machine Report\n", name);
        LogRule();
        LogLine("%s", "");
    }
    if (stages == nullptr || transitions == nullptr) {
        if (print) {
            LogLine("%s", "-O- Not Initialised\n");
            LogLine("%s", "");
            LogRule();
        }
        return false;
    }

    // Aggregate initialisation fills stages, transitions, n, print and valid in order, with valid
    // true only when an initial stage exists.
    MachineCheck check{stages, transitions, stageCount, print, startStage != kNoStage};
    check.CheckDestinations();
    check.CountDistinctEvents();
    check.CountExits();
    // With no initial stage, distances cannot be measured, so only isolated stages are looked for.
    if (startStage == kNoStage) {
        check.FindIsolatedStages(defaultStage);
    } else {
        check.MeasureDistances(startStage, defaultStage);
        check.ReportDistances();
    }

    machineValid = check.valid ? 1 : 0;
    if (print) {
        check.PrintSummary(startStage, defaultStage, machineValid != 0);
    }
    return machineValid != 0;
}
