#pragma once
// BaseState: the base of every game state. States form a tree that the engine drives once a
// frame from its root (Run, then DrawTree). Each state enters, runs, leaves and is deleted by
// its parent; it may have one child, up to 8 sub-states (one per kind), a pending replacement
// child, pre-entry children queued before it has entered, a message queue and an internal
// machine of stages. Once spawned, a state belongs to the state system.
#include <cstdint>

#include "states/stage_machine.h"
#include "states/state_message.h"

enum InternalState : int32_t {
    ST_ENTER = 0,
    ST_CURRENT = 1,
    ST_LEAVE = 2,
    ST_DELETE = 3,
};

// Short labels of the internal states in the active-state dump.
const char* InternalStateLabel(int32_t state);

constexpr int kStateNameSize = 32;
constexpr int kStateTagSize = 16;
constexpr int kMaxSubStates = 8;
constexpr int kMessageQueueSize = 128;
constexpr int kMaxChannels = 8;
constexpr int kMessagePathRing = 8;
constexpr int kBroadcastPressureLimit = 128;
constexpr int kInhibitorChurnLimit = 128;

typedef void (*StateDeathCallback)();
typedef void (*StateObjectDeathCallback)(void* object);

class BaseState {
public:
    BaseState();
    // Installs state at once as the pre-entry child, as SpawnState does before entry.
    BaseState(BaseState* state, bool nextFrame);
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    // Phase results: -1 means "not yet, call again"; anything else is the result.
    virtual ~BaseState();
    virtual void DrawEnter() {}
    virtual void DrawSecond() {}
    virtual void Draw() {}
    virtual void DrawLeave() {}
    virtual void EnterOnce() {}
    virtual int32_t Enter() { return 0; }
    virtual void FirstMain() {}
    virtual int32_t Main() = 0;
    virtual void SubMain() {}
    virtual void MicroMain(int32_t value) { (void)value; }
    virtual void FirstLeave() {}
    virtual int32_t Leave();  // sets keepResult and returns 0
    virtual void LeaveOnce() {}
    virtual void Tick() {}
    virtual void OnMaximize() {}
    virtual void MaximizeDone() {}
    virtual int32_t MaximizePoll() { return 0; }
    virtual void OnMinimize() {}
    virtual void MinimizeDone() {}
    virtual int32_t MinimizePoll() { return 0; }
    virtual int32_t WaitPoll() { return 0; }
    virtual void OnLeaveRequest() {}
    virtual void Spare() {}
    virtual void OnChildEnterOnce() {}
    virtual void OnChildLeaveOnce() {}
    virtual void OnChildReturn() {}
    virtual void OnMessage(StateMessage* msg);        // the three built-in messages
    virtual void MessagePriority(StateMessage* msg);  // priority 0
    virtual bool CanRun() { return true; }
    virtual bool CanLeave() { return true; }

    // Naming: a name of 31 characters or more is ignored.
    void SetName(const char* newName);
    const char* GetName() const { return name; }

    // Driving, from the engine on its root.
    int32_t Run();
    void DrawTree(uint32_t value);

    // Spawning. SpawnState returns spawnCount when the state was taken, 0 when not (the caller
    // keeps it), and with a null state the running child's RequestLeave.
    int32_t SpawnState(BaseState* state, bool nextFrame, bool minimiseSelf);
    // SpawnState for a state made for this spawn alone: one that was not taken is deleted, so
    // the caller never keeps it. False then, and for a null state (nothing spawned or left).
    bool SpawnOrDelete(BaseState* state, bool nextFrame, bool minimiseSelf);
    void SpawnStateTagged(const char* newTag, BaseState* state, bool nextFrame, bool minimiseSelf);
    int32_t SpawnStateOfKind(int32_t newKind, BaseState* state, bool nextFrame, bool minimiseSelf);
    // Both return whether the state was taken; a state that was not taken stays the caller's.
    bool SpawnSubState(int32_t newKind, BaseState* state, bool nextFrame, bool exclusive);
    bool CascadeSubState(int32_t newKind, BaseState* state);

    // Ending.
    int32_t RequestLeave();
    bool SetInternalState(InternalState s, bool force);
    void SetDeathCallback(StateDeathCallback fn);
    void SetDeathCallback(StateObjectDeathCallback fn, void* object);
    void SetDeathReturn(int32_t v);
    int32_t ResolveReturn(int32_t r) const;
    void DeathCall();

    // Deletion through the system (the only sound way to delete a spawned state).
    void DeleteState(BaseState* s);
    bool DeletePending();
    void DeleteChildren();
    void ClearChild();

    // Messages.
    bool Broadcast(const char* target, StateMessage* msg);
    bool Broadcast(const char* target, uint32_t arg1, uintptr_t argument);
    bool Broadcast(const char* target, const char* msgName, uintptr_t argument);
    bool Broadcast(const char* target, const char* msgName, uint32_t arg1, uintptr_t argument);
    bool BroadcastOnChannel(const char* channel, StateMessage* msg);
    bool BroadcastOnChannel(const char* channel, const char* msgName, uintptr_t argument);
    bool BroadcastOnChannel(const char* channel, uint32_t arg1, uintptr_t argument);
    bool BroadcastOnChannel(const char* channel, const char* msgName, uint32_t arg1, uintptr_t argument);
    void PostMessage(const StateMessage* msg);
    bool IsStateInTree(const char* stateName) const;
    bool AddChannel(const char* channel);
    void RemoveChannel(const char* channel);
    bool IsListening(const char* channel) const;
    void AddMessagePath(BaseState* receiver, const StateMessage* msg);
    void ClearMessages();
    void ProcessMessages();

    // Internal stage machine: defined while the state enters.
    void CreateStateMachine(uint8_t n);
    bool AddStage(uint8_t index, const char* stageName, StageClass* stage);
    void SetTransition(uint8_t from, uint8_t to, uint16_t event);
    void SetDefaultTransition(uint8_t from, uint8_t to);
    void SetDefaultStage(uint8_t s);
    void SetStartStage(uint8_t s);
    void SetAsExit(uint8_t s);
    bool SpawnEvent(uint16_t event);
    StageTransition* GetTransitionByDest(uint8_t from, uint8_t to);
    StageTransition* GetTransitionByEvent(uint8_t from, uint16_t event);
    StageClass* GetCurrentStage();  // also asks to leave when the stage is an exit
    void StepStateMachine();
    bool CheckStateMachine(bool print);
    bool IsStateMachineValid() const { return machineValid != 0; }
    uint8_t GetCurrentStageIndex() const { return currentStage; }
    uint16_t GetPendingEvent() const { return pendingEvent; }

    // Inhibitors and modes.
    bool SetDrawInhibitor(bool on);
    bool SetControlInhibitor(bool on);
    void SetMinimised(bool on);
    void SetWaiting();

    // Queries.
    bool HasRunningChild() const;
    bool IsKind(int32_t k) const { return kind == k; }
    bool ChildIsKind(int32_t k) const;
    bool HasTag(const char* text) const;
    bool ChildHasTag(const char* text) const;
    void SetTag(const char* text);
    void SetKind(int32_t k) { kind = k; }
    BaseState* GetSubState(int32_t slot) const;
    BaseState* GetPendingSubState(int32_t slot) const;
    BaseState* GetDeepestChild();
    BaseState* FindSubStateOfKind(int32_t k) const;
    void EndSubStateOfKind(int32_t k);
    bool IsChildless() const;
    bool IsParent(const BaseState* s) const { return s != nullptr && s == parent; }
    BaseState* GetParent() const { return parent; }
    BaseState* GetChild() const { return child; }
    BaseState* GetPendingChild() const { return pendingChild; }
    BaseState* GetPreEntryChild() const { return preEntryChild; }
    int32_t GetInternalState() const { return internalState; }
    int32_t GetChildReturn() const { return childReturn; }
    int32_t GetSpawnCount() const { return spawnCount; }
    int32_t GetActiveSubCount() const { return activeSubCount; }
    int32_t GetBroadcastPressure() const { return broadcastPressure; }
    bool IsFinished() const { return finished != 0; }
    bool IsMinimised() const { return minimised != 0; }
    bool IsWaiting() const { return waiting != 0; }
    float GetStateTimer() const { return stateTimer; }
    int32_t QueuedMessageCount() const;
    const MessagePath& GetMessagePath(int32_t entry) const { return messagePaths[entry & 7]; }
    int32_t GetMessagePathIndex() const { return messagePathIndex; }

    // Further traversals.
    int32_t RunMicro();
    void RunSubMain();
    void RunMicroMain(int32_t value);
    void DrawTreeSecond();
    void DumpActiveStates();

protected:
    // Options a derived state may set; the base class leaves them as they are set, except
    // hideTreeThisFrame, which every Run clears.
    uint8_t pauseWhenMinimised = 1;
    uint8_t drawAfterChildren = 0;
    uint8_t keepWhenReplaced = 0;
    uint8_t detached = 0;
    uint8_t noChildDrawWhileLeaving = 0;
    uint8_t pausable = 0;
    uint8_t hideTree = 0;
    uint8_t hideTreeThisFrame = 0;
    uint8_t noSubDrawWithChild = 0;
    uint8_t microSubsWithChild = 0;
    uint8_t inhibitSubsToo = 1;
    int32_t timerMode = 0;  // 0 counts up, 1 counts down, anything else stands

    // Seconds; set back to 0 at every change of internal state.
    float stateTimer = 0.0f;
    // Set by a Leave whose return value is not to become the state's result.
    uint8_t keepResult = 0;

private:
    void ResetFields();
    void AdvanceTimer();
    bool NameIsEmpty() const { return name[0] == '\0'; }
    void StartEntered();
    void HandleChild(bool& stopAfterPass, bool& childRan);
    void TakeReplacement(bool& stopAfterPass);
    void VisitSubStates();
    void RunCurrent(int32_t& result);
    void RunLeaving(int32_t& result);
    void PreDelete();
    void DeleteOwned();
    void UnlinkFromParent();
    StageClass* CurrentStageOrNull() const;
    void FreeStateMachine();
    bool MachineDefinable();
    bool DefinableStage(uint8_t s, const char* invalidText, const char* missingText);
    bool HasActiveSubOfKind(int32_t k) const;
    void RequestLeaveOfSubs();
    void DeletePendingSubs(const BaseState* keep);
    bool SendRecord(const char* target, const char* channel, StateMessage* msg);
    void LowerBroadcastPressure();
    void MarkTree();
    bool Deliver(BaseState* sender, const char* target, const char* channel, const StateMessage* msg);
    void TakeCopy(BaseState* sender, const StateMessage* msg);
    bool SendNew(const char* target, const char* channel, const char* msgName, uint32_t arg1, uintptr_t argument);
    bool HiddenBelow() const;
    void OwnAndSubDraws(bool& own, bool& subs) const;
    void DrawSubStates(uint32_t value);
    bool TreeHasName(const char* stateName) const;
    void DumpLine(int32_t depth) const;
    static void CountChurn(uint8_t& changed, int32_t& frames, const char* format, const char* who);

    char name[kStateNameSize];
    uint8_t finished;
    BaseState* parent;
    int32_t childReturn;
    int32_t internalState;
    int32_t spawnCount;
    BaseState* child;
    BaseState* subStates[kMaxSubStates];

    // Internal stage machine.
    StageClass** stages;
    StageTransition* transitions;
    uint8_t stageCount;
    uint8_t currentStage;
    uint8_t startStage;
    uint8_t defaultStage;
    uint8_t machineValid;
    uint16_t pendingEvent;
    uint8_t stageLeaveRequest;

    uint8_t isSubState;
    uint8_t inSubMain;
    uint8_t inMicroMain;
    char tag[kStateTagSize];
    char channels[kMaxChannels][kStateMessageNameSize];
    int32_t kind;
    BaseState* pendingChild;
    BaseState* preEntryChild;
    uint8_t subRan[kMaxSubStates];
    uint8_t subsChanged;
    BaseState* pendingSubStates[kMaxSubStates];
    BaseState* preEntrySubStates[kMaxSubStates];

    StateMessage messages[kMessageQueueSize];
    MessagePath messagePaths[kMessagePathRing];
    int32_t messagePathIndex;
    int32_t broadcastPressure;
    // The pressure warning is written once while the pressure stays at the limit; the
    // broadcasts it passes over are counted for the line that says the pressure fell again.
    uint8_t pressureWarned;
    int32_t pressureWarningsSuppressed;
    uint8_t deliveryMark;
    uint8_t messagesCleared;  // ClearMessages ran while the queue was being handed out

    int32_t activeSubCount;
    uint8_t minimised;
    uint8_t maximisePending;
    uint8_t minimisePending;
    uint8_t spawnNextFrame;
    uint8_t enterOncePending;
    uint8_t firstMainPending;
    uint8_t firstLeavePending;
    uint8_t leaveOncePending;
    uint8_t keepChildReturn;
    uint8_t deletedBySystem;
    uint8_t drawInhibitor;
    uint8_t controlInhibitor;
    uint8_t drawInhibitorChanged;
    uint8_t controlInhibitorChanged;
    int32_t drawInhibitorFrames;
    int32_t controlInhibitorFrames;
    uint8_t waiting;
    uint8_t deathReturnSet;
    int32_t deathReturn;
    StateDeathCallback deathCallback;
    StateObjectDeathCallback objectDeathCallback;
    void* deathObject;
};
