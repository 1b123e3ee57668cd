// Sub-states (one active per kind, with pending and pre-entry ones), the inhibitors and modes,
// the queries, the micro frame and the further traversals.
#include <cstring>

#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "states/base_state.h"
#include "states/state_debug.h"

namespace {

bool SubSpawnDebugOn()
{
    // Spawn messages appear when any one of the three debug flags is on.
    return stateDebug.debugAll || stateDebug.debugSpawn || stateDebug.debugPhases;
}

}  // namespace

bool BaseState::HasActiveSubOfKind(int32_t k) const
{
    for (const BaseState* s : subStates) {
        if (s != nullptr && s->kind == k) {
            return true;
        }
    }
    return false;
}

void BaseState::DeletePendingSubs(const BaseState* keep)
{
    // Each slot is cleared before its state is deleted, so the array never holds a pointer to a
    // deleted state.
    for (BaseState*& slot : pendingSubStates) {
        BaseState* s = slot;
        if (s == nullptr || s == keep) {
            continue;
        }
        slot = nullptr;
        DeleteState(s);
    }
}

bool BaseState::SpawnSubState(int32_t newKind, BaseState* state, bool nextFrame, bool exclusive)
{
    if (state == nullptr) {
        LogLine("Null pointer passed to 'SpawnSubState' : possible allocation failure in %s", name);
        return false;
    }
    // Misuse from SubMain or MicroMain is only logged, and the spawn still goes ahead.
    if (inSubMain) {
        LogErrorLine("Call to 'SpawnSubState' from SubMain function : state system misuse in %s", name);
    }
    if (inMicroMain) {
        LogErrorLine("Call to 'SpawnSubState' from MicroMain function : state system misuse in %s", name);
    }
    // While the state is still entering, the sub-state is queued for before entry instead of being
    // spawned.
    if (internalState == ST_ENTER) {
        return CascadeSubState(newKind, state);
    }
    if (internalState != ST_CURRENT) {
        LogErrorLine("Call to 'SpawnSubState' on non-current state : state system misuse in %s", name);
        return false;
    }

    state->kind = newKind;
    int active = -1;
    for (int i = 0; i < kMaxSubStates && active < 0; ++i) {
        if (subStates[i] != nullptr && subStates[i]->kind == newKind) {
            active = i;
        }
    }

    // A sub-state of this kind is already active. A pending one of the same kind is deleted and
    // its slot reused; otherwise the new one takes the first free pending slot.
    if (active >= 0) {
        // One of this kind runs already: the new one waits for it to end.
        int target = -1;
        for (int p = 0; p < kMaxSubStates; ++p) {
            BaseState* waitingState = pendingSubStates[p];
            if (waitingState == nullptr) {
                if (target < 0) {
                    target = p;
                }
            } else if (waitingState->kind == newKind) {
                pendingSubStates[p] = nullptr;
                DeleteState(waitingState);
                LogLine("STATE WARNING Attempted to spawn 2 sub-states on %s ---- oldest deleted\n", name);
                target = p;
            }
        }
        if (target < 0) {
            LogLine("STATE WARNING Failed to spawn sub-state on %s\n", name);
            return false;
        }
        pendingSubStates[target] = state;
        state->isSubState = 1;
        state->parent = this;
        spawnNextFrame = nextFrame;
        // A non-exclusive spawn asks only the active sub-state of the same kind to leave. An
        // exclusive one asks every active sub-state to leave and deletes every other pending one.
        if (!exclusive) {
            subStates[active]->RequestLeave();
        } else {
            RequestLeaveOfSubs();
            DeletePendingSubs(state);
        }
        return true;
    }

    // No sub-state of this kind is active, so the new one takes the first free active slot
    // straight away.
    int slot = -1;
    for (int i = 0; i < kMaxSubStates && slot < 0; ++i) {
        if (subStates[i] == nullptr) {
            slot = i;
        }
    }
    bool taken = false;
    if (slot < 0) {
        LogLine("STATE WARNING Failed to spawn sub-state on %s\n", name);
    } else {
        ++activeSubCount;
        subStates[slot] = state;
        state->isSubState = 1;
        state->parent = this;
        spawnNextFrame = nextFrame;
        subRan[slot] = nextFrame;  // a next-frame sub-state sits out this frame's visit
        subsChanged = 1;
        stateDebug.treeChanged = 1;
        // An exclusive spawn asks every other active sub-state to leave and drops all pending
        // ones.
        if (exclusive) {
            for (BaseState* s : subStates) {
                if (s != nullptr && s != state) {
                    s->RequestLeave();
                }
            }
            DeletePendingSubs(nullptr);
        }
        taken = true;
    }
    // The debug line is written even when no slot was free and the spawn failed.
    if (SubSpawnDebugOn()) {
        LogLine("STATE DEBUG Spawning Sub-State : %s from %s\n", state->name, name);
    }
    return taken;
}

bool BaseState::CascadeSubState(int32_t newKind, BaseState* state)
{
    if (state == nullptr) {
        LogLine("Null pointer passed to 'CascadeSubState' : possible allocation failure in %s", name);
        return false;
    }
    if (inSubMain) {
        LogErrorLine("Call to 'CascadeSubState' from SubMain function : state system misuse in %s", name);
    }
    if (inMicroMain) {
        LogErrorLine("Call to 'CascadeSubState' from MicroMain function : state system misuse in %s", name);
    }
    // Once the state is current, a cascade becomes a next-frame, non-exclusive spawn.
    if (internalState == ST_CURRENT) {
        LogLine("STATE WARNING attempt to cascade sub-state on %s resolved to SpawnSubState\n", name);
        return SpawnSubState(newKind, state, true, false);
    }

    int target = -1;
    bool sameKindQueued = false;
    for (int i = 0; i < kMaxSubStates; ++i) {
        const BaseState* queued = preEntrySubStates[i];
        if (queued == nullptr) {
            if (target < 0) {
                target = i;
            }
        } else if (queued->kind == newKind) {
            sameKindQueued = true;
        }
    }
    // Unlike SpawnSubState, a second queued sub-state of the same kind is refused rather than
    // replacing the first.
    if (target < 0 || sameKindQueued) {
        LogLine("STATE WARNING Failed to cascade spawn sub-state on %s\n", name);
        return false;
    }
    preEntrySubStates[target] = state;
    state->isSubState = 1;
    state->parent = this;
    state->kind = newKind;
    if (SubSpawnDebugOn()) {
        LogLine("STATE DEBUG Cascade Spawning Sub-State : %s from %s\n", state->name, name);
    }
    return true;
}

// The sub-state part of a state's frame: each active sub-state runs once, finished ones are
// deleted and waiting ones move up when their kind is free.
void BaseState::VisitSubStates()
{
    if (activeSubCount <= 0) {
        return;
    }
    // When a child exists and the control inhibitor also covers sub-states, or microSubsWithChild
    // is set, sub-states run only their micro frame.
    const bool micro = child != nullptr && ((controlInhibitor && inhibitSubsToo) || microSubsWithChild);
    // The marks are cleared at the start, then keep a sub-state from running twice when the loop
    // restarts below.
    for (uint8_t& r : subRan) {
        r = 0;
    }
    int i = 0;
    while (i < kMaxSubStates) {
        BaseState* s = subStates[i];
        if (s != nullptr && !subRan[i]) {
            if (micro) {
                s->RunMicro();
            } else {
                s->Run();
            }
            subRan[i] = 1;
        }
        // The slot is read again after the run, which may have finished the sub-state.
        s = subStates[i];
        if (s != nullptr && s->finished) {
            s->DeathCall();
            stateDebug.treeChanged = 1;
            subStates[i] = nullptr;
            DeleteState(s);
            // When a sub-state finishes, it gets its DeathCall before it is deleted, and the
            // slot's mark is cleared so a later sub-state placed there can run.
            keepChildReturn = 1;
            subRan[i] = 0;
            subsChanged = 1;
            --activeSubCount;
        }
        // Each pending sub-state whose kind is no longer active moves into the highest free active
        // slot.
        for (BaseState*& waitingSlot : pendingSubStates) {
            BaseState* w = waitingSlot;
            if (w == nullptr || HasActiveSubOfKind(w->kind)) {
                continue;
            }
            int freeSlot = -1;
            for (int j = kMaxSubStates - 1; j >= 0 && freeSlot < 0; --j) {
                if (subStates[j] == nullptr) {
                    freeSlot = j;
                }
            }
            if (freeSlot < 0) {
                continue;
            }
            subStates[freeSlot] = w;
            waitingSlot = nullptr;
            subRan[i] = 0;
            subsChanged = 1;
            stateDebug.treeChanged = 1;
            ++activeSubCount;
        }
        // After any change the loop starts over at slot 1, and the subRan marks skip sub-states
        // that already ran. The loop ends once a full pass changes nothing; for example, if slot 2
        // finishes, slots 1 and 2 are checked again.
        if (subsChanged) {
            subsChanged = 0;
            i = 1;  // the visit goes on after slot 0
        } else {
            ++i;
        }
    }
}

bool BaseState::SetDrawInhibitor(bool on)
{
    // The changed flag is raised only on an actual toggle and is not cleared here.
    if (on != (drawInhibitor != 0)) {
        drawInhibitorChanged = 1;
    }
    drawInhibitor = on;
    return on;
}

bool BaseState::SetControlInhibitor(bool on)
{
    // The changed flag is read by CountChurn in RunMicro to count how often the inhibitor toggles.
    if (on != (controlInhibitor != 0)) {
        controlInhibitorChanged = 1;
    }
    controlInhibitor = on;
    return on;
}

void BaseState::SetMinimised(bool on)
{
    const bool debug = stateDebug.debugAll || stateDebug.debugPhases;
    if (on) {
        // OnMinimize runs at once and only the pending flag is set here; further requests are
        // ignored while minimised or while a minimise is pending.
        if (minimised || minimisePending) {
            return;
        }
        if (debug) {
            LogLine("STATE DEBUG %s::OnMinimize\n", name);
        }
        OnMinimize();
        minimisePending = 1;
    } else {
        // Maximising applies only to a minimised state with no maximise pending.
        if (!minimised || maximisePending) {
            return;
        }
        if (debug) {
            LogLine("STATE DEBUG %s::OnMaximize\n", name);
        }
        OnMaximize();
        maximisePending = 1;
    }
}

void BaseState::SetWaiting()
{
    waiting = 1;
    // Waiting spreads down the child chain and to every active sub-state, but not to pending ones.
    if (child != nullptr) {
        child->SetWaiting();
    }
    for (BaseState* s : subStates) {
        if (s != nullptr) {
            s->SetWaiting();
        }
    }
}

bool BaseState::ChildIsKind(int32_t k) const
{
    return child != nullptr && child->kind == k;
}

bool BaseState::HasTag(const char* text) const
{
    // An empty tag never matches, not even an empty text.
    return text != nullptr && tag[0] != '\0' && StrEqual(tag, text);
}

bool BaseState::ChildHasTag(const char* text) const
{
    return child != nullptr && child->HasTag(text);
}

void BaseState::SetTag(const char* text)
{
    // Text that would not fit with its terminator is ignored entirely rather than cut short.
    if (text == nullptr || std::strlen(text) >= kStateTagSize) {
        return;
    }
    StrCopyN(tag, text, kStateTagSize);
}

BaseState* BaseState::GetSubState(int32_t slot) const
{
    return slot >= 0 && slot < kMaxSubStates ? subStates[slot] : nullptr;
}

BaseState* BaseState::GetPendingSubState(int32_t slot) const
{
    return slot >= 0 && slot < kMaxSubStates ? pendingSubStates[slot] : nullptr;
}

BaseState* BaseState::GetDeepestChild()
{
    BaseState* s = this;
    while (s->child != nullptr) {
        s = s->child;
    }
    return s;
}

BaseState* BaseState::FindSubStateOfKind(int32_t k) const
{
    BaseState* best = nullptr;
    for (BaseState* s : subStates) {
        // Sub-states with an internalState of 100 or more are ignored; among the rest, the lowest
        // internalState wins, and on a tie the first slot wins.
        if (s == nullptr || s->kind != k || s->internalState >= 100) {
            continue;
        }
        if (best == nullptr || s->internalState < best->internalState) {
            best = s;
        }
    }
    return best;
}

void BaseState::EndSubStateOfKind(int32_t k)
{
    if (BaseState* s = FindSubStateOfKind(k)) {
        s->RequestLeave();
    }
}

bool BaseState::IsChildless() const
{
    // Pending and pre-entry sub-states do not count, only the child and active sub-states.
    return child == nullptr && activeSubCount == 0;
}

int32_t BaseState::RunMicro()
{
    AdvanceTimer();
    LowerBroadcastPressure();
    // Tick runs only once entry has finished and while a leave is still pending.
    if (!enterOncePending && leaveOncePending) {
        Tick();
    }
    // While entering, the wait is polled before the children run; while current or leaving, it is
    // polled after messages are processed.
    if (internalState == ST_ENTER && !enterOncePending && waiting && WaitPoll() != -1) {
        waiting = 0;
    }
    if (child != nullptr) {
        childReturn = child->RunMicro();
    }
    if (activeSubCount > 0) {
        for (uint8_t& r : subRan) {
            r = 0;
        }
        for (int i = 0; i < kMaxSubStates; ++i) {
            if (subStates[i] == nullptr || subRan[i]) {
                continue;
            }
            subStates[i]->RunMicro();
            subRan[i] = 1;
        }
    }
    ProcessMessages();
    if ((internalState == ST_CURRENT || internalState == ST_LEAVE) && waiting && WaitPoll() != -1) {
        waiting = 0;
    }
    CountChurn(controlInhibitorChanged, controlInhibitorFrames,
               "STATE WARNING : Exccessive calls to contol inhibitor for %s\n", name);
    // The micro frame always returns -1, whatever the child returned into childReturn.
    return -1;
}

void BaseState::RunSubMain()
{
    if (internalState != ST_CURRENT) {
        return;
    }
    // The same condition as in VisitSubStates: when sub-states are in micro mode, SubMain is
    // skipped for the whole subtree.
    if (child != nullptr && (microSubsWithChild || (controlInhibitor && inhibitSubsToo))) {
        return;
    }
    // The flag stays raised while descendants run, so any spawn they make is logged as misuse.
    inSubMain = 1;
    // The child runs its SubMain only when this state's parent is also inside its own SubMain.
    if (child != nullptr && parent != nullptr && parent->inSubMain) {
        child->RunSubMain();
    }
    for (BaseState* s : subStates) {
        if (s != nullptr) {
            s->RunSubMain();
        }
    }
    // Children and sub-states run first, and the state's own SubMain is skipped while it waits.
    if (!waiting) {
        SubMain();
    }
    inSubMain = 0;
}

void BaseState::RunMicroMain(int32_t value)
{
    if (internalState != ST_CURRENT) {
        return;
    }
    inMicroMain = 1;
    if (child != nullptr) {
        child->RunMicroMain(value);
    }
    for (BaseState* s : subStates) {
        if (s != nullptr) {
            s->RunMicroMain(value);
        }
    }
    if (!waiting) {
        MicroMain(0);
    }
    inMicroMain = 0;
}

void BaseState::DumpLine(int32_t depth) const
{
    LogLine("            %d : %s : %s\n", depth, InternalStateLabel(internalState), name);
    for (const BaseState* s : subStates) {
        if (s != nullptr) {
            LogLine("\t\t\t     SUB : %s : %s\n", InternalStateLabel(s->internalState), s->name);
        }
    }
}

void BaseState::DumpActiveStates()
{
    // Only the root state dumps the tree, only with the dump flag on, and only after the tree has
    // changed; the changed flag is cleared so each change prints once.
    if (!stateDebug.debugDump || !stateDebug.treeChanged || parent != nullptr) {
        return;
    }
    stateDebug.treeChanged = 0;
    LogLine("%s", "STATE DEBUG ----- ACTIVE STATES\n");
    int32_t depth = 0;
    // Follows the child chain from the root, numbering each level from 0, and each line also lists
    // that level's active sub-states.
    for (const BaseState* s = this; s != nullptr; s = s->child) {
        s->DumpLine(depth++);
    }
}
