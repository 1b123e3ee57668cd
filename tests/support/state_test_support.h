#pragma once
// Shared helpers of the state tests: a log captured through the Message Manager's file in a
// fresh temporary directory, a call trace, and a test state whose phases are scripted per
// test and whose calls are recorded in the trace.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_manager.h"
#include "states/base_state.h"
#include "states/state_debug.h"
#include "tests/support/scratch_dir.h"

// Opens the log in a fresh scratch directory for the test and closes it afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far. After an error has closed the log, a fresh file is opened so
    // that later lines are captured too.
    std::string Text();
    int Count(const std::string& needle);
    bool Contains(const std::string& needle) { return Count(needle) > 0; }
    int quits = 0;  // quit requests (every logged error makes one)

private:
    ScratchDir scratch{"quorvex-states"};
    std::string closedText;  // files an error has closed
    int fileNumber = 0;
    MessageManager* manager = nullptr;
    void OpenFile();
};

// The calls of the test states, in order, as "Name:Call" entries.
struct Trace {
    std::vector<std::string> events;
    void Add(const std::string& e) { events.push_back(e); }
    std::string Join() const;
    // The events since the last Take, joined.
    std::string Take();
};

extern Trace trace;

// A state whose phases are set by each test; every call is recorded in the trace.
class TestState : public BaseState {
public:
    explicit TestState(const char* name);
    ~TestState() override;

    std::function<int32_t()> enter;  // default: 0
    std::function<int32_t()> main;   // default: -1
    std::function<int32_t()> leave;  // default: BaseState's Leave
    std::function<void()> enterOnce, firstMain, leaveOnce, onChildReturn, subMain;
    std::function<void(StateMessage*)> onMessage;  // runs before the built-in handling
    std::function<void(StateMessage*)> priority;   // default: BaseState's
    std::function<int32_t()> waitPoll, minimizePoll, maximizePoll;
    bool canRun = true;
    bool canLeave = true;
    bool recordTick = false;
    bool recordMessages = true;
    bool* destroyed = nullptr;

    // BaseState's own Leave (keeps the earlier result, returns 0), for scripted leaves.
    int32_t BaseLeave() { return BaseState::Leave(); }

    // Options a derived state may set, opened up for the tests.
    using BaseState::detached;
    using BaseState::drawAfterChildren;
    using BaseState::hideTree;
    using BaseState::hideTreeThisFrame;
    using BaseState::inhibitSubsToo;
    using BaseState::keepWhenReplaced;
    using BaseState::microSubsWithChild;
    using BaseState::noChildDrawWhileLeaving;
    using BaseState::noSubDrawWithChild;
    using BaseState::pausable;
    using BaseState::pauseWhenMinimised;
    using BaseState::stateTimer;
    using BaseState::timerMode;

    void DrawEnter() override;
    void DrawSecond() override;
    void Draw() override;
    void DrawLeave() override;
    void EnterOnce() override;
    int32_t Enter() override;
    void FirstMain() override;
    int32_t Main() override;
    void SubMain() override;
    void MicroMain(int32_t value) override;
    void FirstLeave() override;
    int32_t Leave() override;
    void LeaveOnce() override;
    void Tick() override;
    void OnMaximize() override;
    void MaximizeDone() override;
    int32_t MaximizePoll() override;
    void OnMinimize() override;
    void MinimizeDone() override;
    int32_t MinimizePoll() override;
    int32_t WaitPoll() override;
    void OnLeaveRequest() override;
    void OnChildEnterOnce() override;
    void OnChildLeaveOnce() override;
    void OnChildReturn() override;
    void OnMessage(StateMessage* msg) override;
    void MessagePriority(StateMessage* msg) override;
    bool CanRun() override;
    bool CanLeave() override;

private:
    void Record(const std::string& call);
};

// A root that never ends, as the engine's own top state; entered by its first frame.
class TestRoot : public TestState {
public:
    TestRoot();
};

// A log and an entered root, with the trace emptied.
struct EnteredRoot {
    LogCapture log;
    TestRoot root;
    EnteredRoot();
};

// Runs the root once; true when s was deleted in that frame.
bool DeletedByNextRun(BaseState& root, TestState* s);

// A new test state spawned as child of parent (not next frame, no minimise).
TestState* SpawnChild(BaseState& parent, const char* name, bool nextFrame = false);

// One frame as the engine drives it: run the tree, then draw it.
void Frame(BaseState& root);

// prefix followed by the number, as a name.
std::string Numbered(const char* prefix, int number);

// Clears the global switches between tests.
void ResetStateSwitches();
