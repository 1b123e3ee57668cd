/*
 * LogCapture sets up each state test: it enters a scratch directory, counts quit requests through
 * the quit hook, and has a MessageManager write the log to numbered files that Text reads back and
 * joins. TestState overrides record each call as a "Name:Call" entry in the global trace, then run
 * the test's scripted function when one is set, or fall back to a default value or to BaseState.
 * The free helpers drive a root through frames and report deletions. The trace and the debug
 * switches are cleared as each capture is made, so one test does not see another's leftovers.
 */
#include "tests/support/state_test_support.h"

#include <fstream>
#include <sstream>

#include "foundation/frame_clock.h"

// Shared by every TestState; emptied when a LogCapture is made and by each Take.
Trace trace;

namespace {

// Installed as the quit hook with the LogCapture as its context, so each quit request raises that
// capture's counter.
void CountQuit(void* context)
{
    ++static_cast<LogCapture*>(context)->quits;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

LogCapture::LogCapture()
{
    // Entered first, because OpenFile gives the manager a relative name such as log0.txt.
    scratch.Enter();
    SetQuitHook(CountQuit, this);
    manager = new MessageManager();
    OpenFile();
    ResetStateSwitches();
    trace.events.clear();
}

LogCapture::~LogCapture()
{
    delete manager;
    SetQuitHook(nullptr, nullptr);
    SetFrameTimeSource(nullptr);
    ResetStateSwitches();
}

void LogCapture::OpenFile()
{
    // fileNumber 0 gives log0.txt; each file an error closes moves the next one on to log1.txt,
    // log2.txt and so on.
    std::string fileName = "log" + std::to_string(fileNumber) + ".txt";
    manager->Open(1, true, fileName.c_str());
}

std::string LogCapture::Text()
{
    std::string current = "log" + std::to_string(fileNumber) + ".txt";
    // Flushed first, so lines still buffered by the manager are in the file that is read.
    if (manager->IsFileOpen()) {
        manager->Flush();
        return closedText + ReadWhole(current);
    }
    // An error closed the file: keep what it holds and go on in a new one.
    closedText += ReadWhole(current);
    // closedText now holds log0.txt's text, so later calls return it followed by log1.txt.
    ++fileNumber;
    OpenFile();
    return closedText;
}

int LogCapture::Count(const std::string& needle)
{
    const std::string text = Text();
    int count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" is found at 0 and 1,
    // giving 2. An empty needle matches at every position, giving the text's length plus one. Text
    // may also open a new log file on the way.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

std::string Trace::Join() const
{
    std::string out;
    for (const std::string& e : events) {
        // A space goes only between entries: {"A:Enter", "A:Main"} gives "A:Enter A:Main", and no
        // events give an empty string.
        if (!out.empty()) {
            out += ' ';
        }
        out += e;
    }
    return out;
}

std::string Trace::Take()
{
    std::string out = Join();
    events.clear();
    return out;
}

TestState::TestState(const char* name)
{
    SetName(name);
}

TestState::~TestState()
{
    // Recorded before the flag is set, so the trace shows the deletion as a "Name:~" entry.
    Record("~");
    if (destroyed != nullptr) {
        *destroyed = true;
    }
}

void TestState::Record(const std::string& call)
{
    // Entries take the form Name:Call; a TestRoot's Enter becomes "Root:Enter".
    trace.Add(std::string(GetName()) + ":" + call);
}

void TestState::DrawEnter()
{
    Record("DrawEnter");
}
void TestState::DrawSecond()
{
    Record("DrawSecond");
}
void TestState::Draw()
{
    Record("Draw");
}
void TestState::DrawLeave()
{
    Record("DrawLeave");
}

void TestState::EnterOnce()
{
    Record("EnterOnce");
    if (enterOnce) {
        enterOnce();
    }
}

int32_t TestState::Enter()
{
    Record("Enter");
    return enter ? enter() : 0;
}

void TestState::FirstMain()
{
    Record("FirstMain");
    if (firstMain) {
        firstMain();
    }
}

int32_t TestState::Main()
{
    Record("Main");
    return main ? main() : -1;
}

void TestState::SubMain()
{
    Record("SubMain");
    if (subMain) {
        subMain();
    }
}

void TestState::MicroMain(int32_t value)
{
    // The argument is part of the entry, such as "MicroMain(3)", so tests can check it.
    Record("MicroMain(" + std::to_string(value) + ")");
}
void TestState::FirstLeave()
{
    Record("FirstLeave");
}

int32_t TestState::Leave()
{
    Record("Leave");
    return leave ? leave() : BaseState::Leave();
}

void TestState::LeaveOnce()
{
    Record("LeaveOnce");
    if (leaveOnce) {
        leaveOnce();
    }
}

void TestState::Tick()
{
    // Off by default, so the trace holds no per-frame Tick entries unless a test asks for them.
    if (recordTick) {
        Record("Tick");
    }
}

void TestState::OnMaximize()
{
    Record("OnMaximize");
}
void TestState::MaximizeDone()
{
    Record("MaximizeDone");
}

int32_t TestState::MaximizePoll()
{
    Record("MaximizePoll");
    return maximizePoll ? maximizePoll() : 0;
}

void TestState::OnMinimize()
{
    Record("OnMinimize");
}
void TestState::MinimizeDone()
{
    Record("MinimizeDone");
}

int32_t TestState::MinimizePoll()
{
    Record("MinimizePoll");
    return minimizePoll ? minimizePoll() : 0;
}

int32_t TestState::WaitPoll()
{
    Record("WaitPoll");
    return waitPoll ? waitPoll() : 0;
}

void TestState::OnLeaveRequest()
{
    Record("OnLeaveRequest");
}
void TestState::OnChildEnterOnce()
{
    Record("ChildEnterOnce");
}
void TestState::OnChildLeaveOnce()
{
    Record("ChildLeaveOnce");
}

void TestState::OnChildReturn()
{
    Record("ChildReturn=" + std::to_string(GetChildReturn()));
    if (onChildReturn) {
        onChildReturn();
    }
}

void TestState::OnMessage(StateMessage* msg)
{
    if (recordMessages) {
        Record(std::string("Msg(") + msg->name + ")");
    }
    if (onMessage) {
        onMessage(msg);
    }
    // BaseState's handling runs after the scripted handler, whether or not one is set.
    BaseState::OnMessage(msg);
}

void TestState::MessagePriority(StateMessage* msg)
{
    // Unlike OnMessage, a scripted priority replaces BaseState's handling instead of running
    // before it.
    if (priority) {
        priority(msg);
    } else {
        BaseState::MessagePriority(msg);
    }
}

bool TestState::CanRun()
{
    return canRun;
}
bool TestState::CanLeave()
{
    return canLeave;
}

TestRoot::TestRoot() : TestState("Root") {}

EnteredRoot::EnteredRoot()
{
    root.Run();
    // The entering frame's calls are dropped, so each test starts from an empty trace.
    trace.Take();
}

bool DeletedByNextRun(BaseState& root, TestState* s)
{
    bool gone = false;
    s->destroyed = &gone;
    root.Run();
    // gone is a local: when s survives, the pointer is cleared so that a later deletion does not
    // write through it after this returns.
    if (!gone) {
        s->destroyed = nullptr;
    }
    return gone;
}

TestState* SpawnChild(BaseState& parent, const char* name, bool nextFrame)
{
    auto* s = new TestState(name);
    parent.SpawnState(s, nextFrame, false);
    return s;
}

void Frame(BaseState& root)
{
    root.Run();
    root.DrawTree(0);
}

void ResetStateSwitches()
{
    stateDebug = StateDebugSwitches{};
}

std::string Numbered(const char* prefix, int number)
{
    // Numbered("Child", 3) gives "Child3".
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}
