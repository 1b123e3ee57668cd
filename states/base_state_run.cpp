// The per-frame driver of one state and the operations that change its internal state:
// Run, SetInternalState, RequestLeave and SpawnState.
#include "states/base_state.h"

#include "foundation/frame_clock.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "states/state_debug.h"

namespace {

bool SpawnDebugOn()
{
    return stateDebug.debugAll || stateDebug.debugSpawn || stateDebug.debugPhases;
}

}  // namespace

void BaseState::AdvanceTimer()
{
    // A global pause freezes only the timers of pausable states. A timerMode other than 0 or 1
    // never moves the timer.
    if (stateDebug.globalPause && pausable) {
        return;
    }
    // Without an engine no time passes for a state.
    if (GetFrameTimeSource() == nullptr) {
        return;
    }
    if (timerMode == 0) {
        stateTimer += CurrentFrameTime();
    } else if (timerMode == 1) {
        stateTimer -= CurrentFrameTime();
    }
}

int32_t BaseState::Run()
{
    int32_t result = -1;
    // allOn turns every debug flag back on at each Run, so clearing one of them elsewhere lasts at
    // most until the next frame.
    if (stateDebug.allOn) {
        stateDebug.debugAll = 1;
        stateDebug.debugSpawn = 1;
        stateDebug.debugDeath = 1;
        stateDebug.debugPhases = 1;
        stateDebug.debugDump = 1;
    }
    // A derived state must set hideTreeThisFrame again on every frame it wants its branch hidden.
    hideTreeThisFrame = 0;
    if (NameIsEmpty()) {
        LogErrorLine("%s", "Unnamed State - States system misuse\n");
    }

    DumpActiveStates();
    AdvanceTimer();
    LowerBroadcastPressure();
    // When a child ended in the last Run, HandleChild set keepChildReturn. That keeps the child's
    // result through this reset for one more frame; the Run after that sets childReturn back to
    // -1.
    if (keepChildReturn) {
        keepChildReturn = 0;
    } else {
        childReturn = -1;
    }
    DumpActiveStates();
    // Tick runs only in the window after EnterOnce and before LeaveOnce.
    if (!enterOncePending && leaveOncePending) {
        Tick();
    }

    bool skipLoop = false;
    if (internalState == ST_ENTER) {
        if (enterOncePending) {
            if (stateDebug.debugAll || stateDebug.debugPhases) {
                LogLine("STATE DEBUG %s::EnterOnce\n", name);
            }
            EnterOnce();
            if (parent != nullptr) {
                parent->OnChildEnterOnce();
            }
            enterOncePending = 0;
        }
        if (waiting && WaitPoll() != -1) {
            waiting = 0;
        }
        if (!waiting) {
            if (stateDebug.debugAll) {
                LogLine("STATE DEBUG %s::Enter\n", name);
            }
            result = Enter();
            // If Enter gives a result but CanRun refuses, the state stays in ST_ENTER and Enter is
            // called again next frame. Enter's value is returned only if Main does not run later
            // in this frame.
            if (result != -1 && SetInternalState(ST_CURRENT, false)) {
                bool startNextFrame = false;
                // When the pre-entry child was spawned with nextFrame, this whole frame's loop is
                // skipped. The child, the sub-states, the messages and Main then all start on the
                // next Run.
                if (preEntryChild != nullptr) {
                    child = preEntryChild;
                    preEntryChild = nullptr;
                    startNextFrame = spawnNextFrame != 0;
                }
                StartEntered();
                skipLoop = startNextFrame;
            }
        }
    }

    if (!skipLoop) {
        // Only the first pass visits sub-states, messages and Main. Later passes only repeat
        // HandleChild, so a child set up during a pass can run in the same frame.
        bool firstPass = true;
        for (;;) {
            DumpActiveStates();
            bool stopAfterPass = true;
            bool childRan = false;
            HandleChild(stopAfterPass, childRan);
            if (firstPass) {
                VisitSubStates();
                ProcessMessages();
                if (internalState == ST_CURRENT) {
                    RunCurrent(result);
                }
                // Example: Main spawns a child with nextFrame false. The child is set but did not
                // run, so a second pass runs its Run in this same frame.
                if (!childRan && child != nullptr && !spawnNextFrame) {
                    stopAfterPass = false;
                }
                spawnNextFrame = 0;
                firstPass = false;
            }
            if (stopAfterPass) {
                break;
            }
        }
    }

    DumpActiveStates();
    if (internalState == ST_LEAVE) {
        RunLeaving(result);
    }
    // finished is set only once the child and every active sub-state are gone. The parent's
    // HandleChild reads it, then resolves the return and deletes this state.
    if (internalState == ST_DELETE && child == nullptr && activeSubCount == 0) {
        finished = 1;
        keepChildReturn = 0;
    }
    DumpActiveStates();
    CountChurn(controlInhibitorChanged, controlInhibitorFrames,
               "STATE WARNING : Exccessive calls to contol inhibitor for %s\n", name);
    return result;
}

// Entered: the pre-entry sub-states start now.
void BaseState::StartEntered()
{
    // This runs once, on the frame Enter succeeds, after any pre-entry child became the child.
    // Each slot is emptied before its state is spawned again as a non-exclusive sub-state.
    for (BaseState*& slot : preEntrySubStates) {
        BaseState* s = slot;
        if (s == nullptr) {
            continue;
        }
        slot = nullptr;
        // The system took it when it was cascaded, so it is ours to drop if it cannot start.
        if (!SpawnSubState(s->kind, s, false, false)) {
            DeleteState(s);
        }
    }
}

void BaseState::TakeReplacement(bool& stopAfterPass)
{
    // Callers reach this only with pendingChild set. Without nextFrame, stopAfterPass is false, so
    // the loop gives the replacement a pass in this same frame.
    child = pendingChild;
    pendingChild = nullptr;
    stopAfterPass = spawnNextFrame != 0;
    stateDebug.treeChanged = 1;
    if (stateDebug.debugAll || stateDebug.debugSpawn) {
        LogLine("STATE DEBUG Switching to Replacement Child : %s from %s\n", child->name, name);
    }
}

void BaseState::HandleChild(bool& stopAfterPass, bool& childRan)
{
    if (child == nullptr) {
        if (pendingChild != nullptr) {
            TakeReplacement(stopAfterPass);
        }
        return;
    }
    childRan = true;
    // The child runs before this state's sub-states, messages and Main on each frame.
    childReturn = child->Run();
    if (child != nullptr && child->finished) {
        BaseState* ended = child;
        // The ended child's ResolveReturn fixes the value the parent keeps. This happens before
        // the child's death callback runs and before OnChildReturn reads childReturn.
        childReturn = ended->ResolveReturn(childReturn);
        if (stateDebug.debugAll || stateDebug.debugDeath) {
            LogLine("STATE DEBUG ChildReturn from %s : %d\n", ended->name, childReturn);
        }
        ended->DeathCall();
        if (stateDebug.debugAll || stateDebug.debugSpawn) {
            LogLine("STATE DEBUG Deleting Child : %s from %s\n", ended->name, name);
        }
        stateDebug.treeChanged = 1;
        OnChildReturn();
        // OnChildReturn may have dealt with the child itself (DeleteChildren).
        if (child == ended) {
            DeleteState(ended);
        }
        child = nullptr;
        if (pendingChild == nullptr) {
            // With no replacement waiting, the result survives the next frame's reset. childRan
            // false lets a child spawned later in this pass earn an extra pass.
            keepChildReturn = 1;
            childRan = false;
        } else {
            TakeReplacement(stopAfterPass);
        }
        return;
    }
    if (child == nullptr && pendingChild != nullptr) {
        TakeReplacement(stopAfterPass);
    }
}

void BaseState::RunCurrent(int32_t& result)
{
    if (waiting && WaitPoll() != -1) {
        waiting = 0;
    }
    // A pending minimise is polled before a pending maximise. minimised changes only once the poll
    // returns something other than -1.
    if (minimisePending) {
        if (MinimizePoll() != -1) {
            MinimizeDone();
            minimisePending = 0;
            minimised = 1;
        }
    } else if (maximisePending) {
        if (MaximizePoll() != -1) {
            MaximizeDone();
            maximisePending = 0;
            minimised = 0;
        }
    }
    // While suspended, neither FirstMain, the stage's Main nor Main runs, and result stays -1.
    // Wait, minimise and maximise polling above still go on.
    bool suspended =
        (child != nullptr && controlInhibitor) || (pauseWhenMinimised && (minimised || minimisePending)) || waiting;
    if (suspended) {
        return;
    }

    if (stateDebug.debugAll) {
        LogLine("STATE DEBUG %s::Main\n", name);
    }
    if (firstMainPending) {
        FirstMain();
        firstMainPending = 0;
    }
    if (machineValid) {
        if (StageClass* stage = CurrentStageOrNull()) {
            stage->Main();
        }
    }
    result = Main();
    // Main's result asks to leave, but CanLeave or a non-exit stage can refuse it. Main then runs
    // again next frame, and each result is still returned by Run.
    if (result != -1) {
        SetInternalState(ST_LEAVE, false);
    }
    if (machineValid) {
        StepStateMachine();
        // The exit-stage request from GetCurrentStage is used up here. It then goes through the
        // same SetInternalState checks as Main's request.
        if (stageLeaveRequest) {
            stageLeaveRequest = 0;
            SetInternalState(ST_LEAVE, false);
        }
    }
}

void BaseState::RunLeaving(int32_t& result)
{
    // keepResult is cleared on every leaving frame before Leave can set it. Example: the base
    // Leave sets keepResult and returns 0, so the state moves to ST_DELETE while result keeps its
    // earlier value. That is Main's value if Main asked to leave this frame, otherwise -1.
    keepResult = 0;
    if (waiting && WaitPoll() != -1) {
        waiting = 0;
    }
    if (waiting) {
        return;
    }
    DeletePending();
    if (stateDebug.debugAll) {
        LogLine("STATE DEBUG %s::Leave\n", name);
    }
    if (child != nullptr || activeSubCount > 0) {
        return;  // they are leaving first
    }

    // A state asked to leave before EnterOnce ever ran skips FirstLeave, Leave and LeaveOnce. It
    // still reports OnChildLeaveOnce to its parent, and its result is 0.
    const bool neverEntered = enterOncePending != 0;
    int32_t v = 0;
    if (!neverEntered) {
        if (firstLeavePending) {
            FirstLeave();
            firstLeavePending = 0;
        }
        v = Leave();
        if (v == -1) {
            if (!keepResult) {
                result = -1;
            }
            return;
        }
    }
    stateDebug.treeChanged = 1;
    if (!keepResult) {
        result = v;
    }
    // force is used because Leave has already agreed, so CanLeave and the exit-stage check are not
    // asked again.
    SetInternalState(ST_DELETE, true);
    if (neverEntered) {
        if (parent != nullptr) {
            parent->OnChildLeaveOnce();
        }
        leaveOncePending = 0;
    } else if (leaveOncePending) {
        if (stateDebug.debugAll || stateDebug.debugPhases) {
            LogLine("STATE DEBUG %s::LeaveOnce\n", name);
        }
        if (parent != nullptr) {
            parent->OnChildLeaveOnce();
        }
        LeaveOnce();
        leaveOncePending = 0;
    }
    // The timer is zeroed again after LeaveOnce, which runs after SetInternalState's own reset.
    stateTimer = 0.0f;
}

void BaseState::CountChurn(uint8_t& changed, int32_t& frames, const char* format, const char* who)
{
    // frames counts consecutive calls on which changed was set, and any quiet call resets it to 0.
    // Example: 128 changing frames in a row log the warning, and every further changing frame logs
    // it again.
    frames = changed ? frames + 1 : 0;
    changed = 0;
    if (frames >= kInhibitorChurnLimit) {
        LogLine(format, who);
    }
}

bool BaseState::SetInternalState(InternalState s, bool force)
{
    // Asking for the current state succeeds without checks, timer reset or tree-change mark.
    if (s == internalState) {
        return true;
    }
    bool allowed = false;
    switch (s) {
    case ST_ENTER:
        allowed = true;
        break;
    case ST_CURRENT:
        allowed = CanRun();
        break;
    case ST_LEAVE:
        allowed = CanLeave();
        break;
    case ST_DELETE:
        // ST_DELETE is never refused; skipping ST_LEAVE is only logged.
        if (internalState != ST_LEAVE) {
            LogErrorLine("%s", "InternalState change missed step attempting transition to ST_DELETE");
        }
        allowed = true;
        break;
    default:
        allowed = false;
        break;
    }
    // force bypasses CanRun, CanLeave and the exit-stage check alike.
    if (!force) {
        if (!allowed) {
            return false;
        }
        // A machine lets its state leave only from an exit stage.
        if (internalState == ST_CURRENT && machineValid) {
            const StageClass* stage = CurrentStageOrNull();
            if (stage != nullptr && !stage->isExit) {
                return false;
            }
        }
    }
    internalState = s;
    // Entering ST_LEAVE passes the request to the child and to every sub-state. RunLeaving then
    // waits until they are gone before calling Leave.
    if (s == ST_LEAVE) {
        if (child != nullptr) {
            child->RequestLeave();
        }
        RequestLeaveOfSubs();
    }
    stateDebug.treeChanged = 1;
    stateTimer = 0.0f;
    return true;
}

void BaseState::RequestLeaveOfSubs()
{
    for (BaseState* s : subStates) {
        if (s != nullptr) {
            s->RequestLeave();
        }
    }
}

int32_t BaseState::RequestLeave()
{
    // When already leaving or deleting, the return is the internal state, 2 or 3. Otherwise it is
    // 1 or 0 from SetInternalState; a root returns the result of the last descendant it asked.
    if (internalState == ST_LEAVE || internalState == ST_DELETE) {
        return internalState;
    }
    // The stage's Leave, OnLeaveRequest and DeletePending run on every request that passes the
    // check above, even when CanLeave refuses afterwards.
    if (machineValid) {
        if (StageClass* stage = CurrentStageOrNull()) {
            stage->Leave();
        }
    }
    OnLeaveRequest();
    DeletePending();
    if (parent == nullptr) {
        // A root never leaves; it only passes the request down.
        int32_t last = 0;
        if (child != nullptr) {
            last = child->RequestLeave();
        }
        for (BaseState* s : subStates) {
            if (s != nullptr) {
                last = s->RequestLeave();
            }
        }
        return last;
    }
    // Children are asked first, so they start leaving even if this state's own transition is
    // refused.
    if (child != nullptr || activeSubCount > 0) {
        RequestLeaveOfSubs();
        if (child != nullptr) {
            child->RequestLeave();
        }
    }
    return SetInternalState(ST_LEAVE, false) ? 1 : 0;
}

int32_t BaseState::SpawnState(BaseState* state, bool nextFrame, bool minimiseSelf)
{
    if (state == nullptr) {
        if (child != nullptr) {
            return child->RequestLeave();
        }
        LogErrorLine("Null pointer to 'SpawnState' on childless state : possible allocation "
                     "failure in %s",
                     name);
        return 0;
    }
    // These misuses are only logged; the spawn still goes ahead.
    if (inSubMain) {
        LogErrorLine("Call to 'SpawnState' from SubMain function : state system misuse in %s", name);
    }
    if (inMicroMain) {
        LogErrorLine("Call to 'SpawnState' from MicroMain function : state system misuse in %s", name);
    }

    if (internalState == ST_LEAVE || internalState == ST_DELETE) {
        LogErrorLine("Call to 'SpawnState' on non-current state : state system misuse in %s", name);
        return 0;
    }
    // Before entry only one pre-entry child is held. Run makes it the child on the frame Enter
    // succeeds.
    if (internalState == ST_ENTER) {
        if (preEntryChild != nullptr) {
            return 0;  // not taken: the caller keeps it
        }
        preEntryChild = state;
        state->parent = this;
        spawnNextFrame = nextFrame;
        return ++spawnCount;
    }

    if (child != nullptr) {
        // A second replacement before the first was taken deletes the first one, so only the
        // newest replacement survives.
        if (pendingChild != nullptr) {
            LogLine("STATE WARNING Attempted to spawn 2 states on %s\n", name);
            BaseState* old = pendingChild;
            pendingChild = nullptr;
            DeleteState(old);
        }
        pendingChild = state;
        state->parent = this;
        spawnNextFrame = nextFrame;
        if (SpawnDebugOn()) {
            LogLine("STATE DEBUG Spawning Replacement Child : %s from %s\n", state->name, name);
        }
        // With keepWhenReplaced the old child keeps running, and the replacement waits until that
        // child finishes on its own.
        if (!child->keepWhenReplaced) {
            child->RequestLeave();
        }
    } else {
        child = state;
        spawnNextFrame = nextFrame;
        state->parent = this;
        if (SpawnDebugOn()) {
            LogLine("STATE DEBUG Spawning New Child : %s from %s\n", state->name, name);
        }
    }
    // OnMinimize runs now. minimised is set only later, once MinimizePoll in RunCurrent returns
    // something other than -1.
    if (minimiseSelf && !minimised && !minimisePending) {
        if (stateDebug.debugAll || stateDebug.debugPhases) {
            LogLine("STATE DEBUG %s::OnMinimize\n", name);
        }
        OnMinimize();
        minimisePending = 1;
    }
    stateDebug.treeChanged = 1;
    // Every taken spawn raises spawnCount, so a taken state gets a positive count. SpawnOrDelete
    // reads 0 as not taken.
    return ++spawnCount;
}

void BaseState::SpawnStateTagged(const char* newTag, BaseState* state, bool nextFrame, bool minimiseSelf)
{
    if (state == nullptr) {
        return;
    }
    SpawnState(state, nextFrame, minimiseSelf);
    state->SetTag(newTag);
}

bool BaseState::SpawnOrDelete(BaseState* state, bool nextFrame, bool minimiseSelf)
{
    if (state == nullptr) {
        return false;
    }
    if (SpawnState(state, nextFrame, minimiseSelf) != 0) {
        return true;
    }
    // SpawnState returns 0 for a non-null state only when it was refused, so deleting it here
    // leaves nothing dangling in the tree.
    delete state;
    return false;
}

int32_t BaseState::SpawnStateOfKind(int32_t newKind, BaseState* state, bool nextFrame, bool minimiseSelf)
{
    // newKind is returned whether or not the spawn was taken. The kind is written after SpawnState
    // has already placed the state.
    SpawnState(state, nextFrame, minimiseSelf);
    if (state != nullptr) {
        state->kind = newKind;
    }
    return newKind;
}
