// BaseState: construction, naming, death callbacks and deletion through the system.
#include "states/base_state.h"

#include <cstring>
#include <initializer_list>

#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "states/state_debug.h"

namespace {

// True when any of the flags is set; flags that are not passed default to 0.
bool DebugAny(uint8_t a, uint8_t b = 0, uint8_t c = 0)
{
    return a || b || c;
}

}  // namespace

const char* InternalStateLabel(int32_t state)
{
    switch (state) {
    case ST_ENTER:
        return "ENT";
    case ST_CURRENT:
        return "CUR";
    case ST_LEAVE:
        return "LEV";
    case ST_DELETE:
        return "DEL";
    default:
        return "???";
    }
}

BaseState::BaseState()
{
    ResetFields();
}

// Fields are reset before SpawnState so it works on a clean state; a null state spawns nothing.
BaseState::BaseState(BaseState* state, bool nextFrame)
{
    ResetFields();
    if (state != nullptr) {
        SpawnState(state, nextFrame, false);
    }
}

// Starts every state empty: no parent, child or sub-states, childReturn -1, no stage machine and
// no messages. The once-flags start at 1, and deletedBySystem starts at 0 so the destructor can
// catch a direct delete.
void BaseState::ResetFields()
{
    name[0] = '\0';
    finished = 0;
    parent = nullptr;
    childReturn = -1;
    internalState = ST_ENTER;
    spawnCount = 0;
    child = nullptr;
    for (BaseState*& s : subStates) {
        s = nullptr;
    }

    stages = nullptr;
    transitions = nullptr;
    stageCount = 0;
    currentStage = 0;
    startStage = kNoStage;
    defaultStage = kNoStage;
    machineValid = 0;
    pendingEvent = kNoEvent;
    stageLeaveRequest = 0;

    isSubState = 0;
    inSubMain = 0;
    inMicroMain = 0;
    tag[0] = '\0';
    for (auto& c : channels) {
        c[0] = '\0';
    }
    kind = 0;
    pendingChild = nullptr;
    preEntryChild = nullptr;
    for (uint8_t& r : subRan) {
        r = 0;
    }
    subsChanged = 0;
    for (BaseState*& s : pendingSubStates) {
        s = nullptr;
    }
    for (BaseState*& s : preEntrySubStates) {
        s = nullptr;
    }

    for (StateMessage& m : messages) {
        m.Init();
    }
    for (MessagePath& p : messagePaths) {
        p.receiver = nullptr;
        p.message.Init();
    }
    messagePathIndex = 0;
    broadcastPressure = 0;
    pressureWarned = 0;
    pressureWarningsSuppressed = 0;
    deliveryMark = 0;
    messagesCleared = 0;

    activeSubCount = 0;
    minimised = 0;
    maximisePending = 0;
    minimisePending = 0;
    spawnNextFrame = 0;
    enterOncePending = 1;
    firstMainPending = 1;
    firstLeavePending = 1;
    leaveOncePending = 1;
    keepChildReturn = 0;
    deletedBySystem = 0;
    drawInhibitor = 0;
    controlInhibitor = 0;
    drawInhibitorChanged = 0;
    controlInhibitorChanged = 0;
    drawInhibitorFrames = 0;
    controlInhibitorFrames = 0;
    waiting = 0;
    deathReturnSet = 0;
    deathReturn = 0;
    deathCallback = nullptr;
    objectDeathCallback = nullptr;
    deathObject = nullptr;
}

// DeleteState sets deletedBySystem and runs PreDelete, which has already deleted the branch, so
// only the machine is freed then. A direct delete of a state with a parent is logged and unlinked
// first, and a root deletes its own branch here.
BaseState::~BaseState()
{
    if (!deletedBySystem) {
        if (parent != nullptr) {
            LogErrorLine("Attempt to delete %s directly: State system misuse", name);
            // Leave no dangling pointer behind in the parent.
            UnlinkFromParent();
        }
        // A root (or a state deleted by mistake) still owns its branch.
        DeleteOwned();
    }
    FreeStateMachine();
}

int32_t BaseState::Leave()
{
    keepResult = 1;
    return 0;
}

// A null name, or one of kStateNameSize - 1 characters or more, is ignored rather than cut, and
// the old name stays.
void BaseState::SetName(const char* newName)
{
    if (newName == nullptr || std::strlen(newName) >= kStateNameSize - 1) {
        return;
    }
    StrCopyN(name, newName, kStateNameSize);
    if (stateDebug.debugAll) {
        LogLine("BaseState::SetName: %s\n", name);
    }
}

void BaseState::SetDeathCallback(StateDeathCallback fn)
{
    deathCallback = fn;
    if (DebugAny(stateDebug.debugAll, stateDebug.debugDeath, stateDebug.debugPhases)) {
        LogLine("STATE DEBUG %s::SetDeathCallback\n", name);
    }
}

void BaseState::SetDeathCallback(StateObjectDeathCallback fn, void* object)
{
    objectDeathCallback = fn;
    deathObject = object;
    if (DebugAny(stateDebug.debugAll, stateDebug.debugDeath, stateDebug.debugPhases)) {
        LogLine("STATE DEBUG %s::SetDeathCallback with Object\n", name);
    }
}

// -1 clears the death return instead of storing it, so -1 can never be the death return.
void BaseState::SetDeathReturn(int32_t v)
{
    if (v == -1) {
        deathReturnSet = 0;
        return;
    }
    deathReturnSet = 1;
    deathReturn = v;
    if (DebugAny(stateDebug.debugAll, stateDebug.debugDeath, stateDebug.debugPhases)) {
        LogLine("STATE DEBUG %s::SetDeathReturn(%d)\n", name, v);
    }
}

// A set death return wins; otherwise -1 becomes 0. Example: with none set, -1 gives 0 and 5 gives
// 5; with 3 set, both give 3.
int32_t BaseState::ResolveReturn(int32_t r) const
{
    if (deathReturnSet) {
        return deathReturn;
    }
    return r == -1 ? 0 : r;
}

// Both callbacks may run, the plain one first; the object one runs only with a non-null object.
void BaseState::DeathCall()
{
    if (deathCallback != nullptr) {
        if (DebugAny(stateDebug.debugAll, stateDebug.debugDeath, stateDebug.debugPhases)) {
            LogLine("STATE DEBUG %s::DeathCall\n", name);
        }
        deathCallback();
    }
    if (objectDeathCallback != nullptr && deathObject != nullptr) {
        if (DebugAny(stateDebug.debugAll, stateDebug.debugDeath)) {
            LogLine("STATE DEBUG %s::ObjDeathCall\n", name);
        }
        objectDeathCallback(deathObject);
    }
}

// A detached child does not count as running.
bool BaseState::HasRunningChild() const
{
    return child != nullptr && !child->detached;
}

// Null and self are both refused with the same message. The flag is set before PreDelete so
// PreDelete logs no misuse and the destructor does not tear down the branch a second time.
void BaseState::DeleteState(BaseState* s)
{
    if (s == nullptr || s == this) {
        LogErrorLine("Attempt by %s to delete itself : State system misuse", name);
        return;
    }
    s->deletedBySystem = 1;
    s->PreDelete();
    delete s;
}

// Each slot is emptied before its state is deleted, so the deletion no longer finds that state
// linked here. Returns true when any state was deleted.
bool BaseState::DeletePending()
{
    bool any = false;
    auto drop = [&](BaseState*& slot) {
        if (slot == nullptr) {
            return;
        }
        BaseState* s = slot;
        slot = nullptr;
        DeleteState(s);
        any = true;
    };
    drop(preEntryChild);
    drop(pendingChild);
    for (BaseState*& s : pendingSubStates) {
        drop(s);
    }
    for (BaseState*& s : preEntrySubStates) {
        drop(s);
    }
    return any;
}

// Deletes the pending child, then the pre-entry child, then the current one, clearing each slot
// first; sub-states are left alone.
void BaseState::DeleteChildren()
{
    for (BaseState** slot : {&pendingChild, &preEntryChild, &child}) {
        BaseState* s = *slot;
        *slot = nullptr;
        if (s != nullptr) {
            DeleteState(s);
        }
    }
}

void BaseState::ClearChild()
{
    child = nullptr;
    keepChildReturn = 1;
}

// Tear-down order: a state that has entered but not yet run LeaveOnce tells its parent, then runs
// LeaveOnce once; a live child gets OnChildReturn; owned states are deleted; and if this is the
// parent's main child rather than a sub-state, the parent's slot is cleared and keepChildReturn
// set.
void BaseState::PreDelete()
{
    if (!deletedBySystem) {
        LogErrorLine("Call to PreDelete directly for %s: State system misuse", name);
    }
    if (!enterOncePending && leaveOncePending) {
        if (DebugAny(stateDebug.debugAll, stateDebug.debugSpawn, stateDebug.debugPhases)) {
            LogLine("STATE DEBUG %s::LeaveOnce on Deconstruction\n", name);
        }
        if (parent != nullptr) {
            parent->OnChildLeaveOnce();
        }
        LeaveOnce();
        leaveOncePending = 0;
    }
    if (child != nullptr) {
        OnChildReturn();
    }
    DeleteOwned();
    if (parent != nullptr && !isSubState && parent->child == this) {
        parent->child = nullptr;
        parent->keepChildReturn = 1;
    }
}

// Frees the machine's arrays and deletes everything this state holds: pending states, the
// child and the sub-states.
void BaseState::DeleteOwned()
{
    // Frees the machine first, then deletes pending states, the child and every sub-state slot,
    // leaving activeSubCount at 0.
    FreeStateMachine();
    DeletePending();
    if (child != nullptr) {
        BaseState* c = child;
        DeleteState(c);
        child = nullptr;  // the child's tear-down clears it as well
    }
    for (int i = 0; i < kMaxSubStates; ++i) {
        BaseState* s = subStates[i];
        if (s == nullptr) {
            continue;
        }
        subStates[i] = nullptr;
        subRan[i] = 0;
        DeleteState(s);
    }
    activeSubCount = 0;
}

// Needs a non-null parent. Every slot that holds this state is cleared; a sub-state slot also
// clears its ran flag and lowers the parent's activeSubCount.
void BaseState::UnlinkFromParent()
{
    BaseState* p = parent;
    if (p->child == this) {
        p->child = nullptr;
        p->keepChildReturn = 1;
    }
    if (p->pendingChild == this) {
        p->pendingChild = nullptr;
    }
    if (p->preEntryChild == this) {
        p->preEntryChild = nullptr;
    }
    for (int i = 0; i < kMaxSubStates; ++i) {
        if (p->subStates[i] == this) {
            p->subStates[i] = nullptr;
            p->subRan[i] = 0;
            --p->activeSubCount;
        }
        if (p->pendingSubStates[i] == this) {
            p->pendingSubStates[i] = nullptr;
        }
        if (p->preEntrySubStates[i] == this) {
            p->preEntrySubStates[i] = nullptr;
        }
    }
    parent = nullptr;
}
