/*
 * Checks the Win32 window and message calls over the headless host, which is given a script of
 * frame-numbered events such as close, focus and mouse through FreshPlatform. RecordingProc logs
 * every message together with the host's current frame into gSeen, and RunLoop pumps the queue the
 * way the engine does, running a frame whenever the queue is empty. Start must come before
 * MakeWindow so the log is empty and the host is fresh; TearDown resets the host and then the
 * windows. Other tests cover styles, rectangles, cursor state, posted messages and the rebuilt
 * command line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless_host.h"
#include "platform/win32/windows.h"
#include "tests/support/platform_test_support.h"

namespace {

// One delivered message as RecordingProc saw it; frame is -1 when no host has been started.
struct Seen {
    UINT message;
    WPARAM wParam;
    int64_t frame;  // the last frame begun when the message arrived
};

// This is global because the window procedure has no per-test context; Start clears it.
std::vector<Seen> gSeen;

// Logging comes first, so every message is counted, including the ones that end the window.
// WM_CLOSE destroys the window and WM_DESTROY posts quit code 0, which is the sequence the tests
// expect.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back(Seen{message, wParam, host::Started() != nullptr ? host::Started()->FrameNumber() : -1});
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The class is registered on every call, and a same-named class is refused, so a second MakeWindow
// before PlatformResetWindowsForTesting returns null.
HWND MakeWindow(DWORD style = 0x10C80000)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "D3D Window";
    if (RegisterClassA(&windowClass) == 0) {
        return nullptr;
    }
    return CreateWindowExA(WS_EX_TOPMOST, "D3D Window", "Quorvex", style, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// quitCode starts at 99 so that a real quit code of 0 can be told apart from none at all.
struct LoopResult {
    int64_t framesRun = 0;
    WPARAM quitCode = 99;
    bool quit = false;
};

// The run loop as the engine drives it: one peek without removing, then removing peeks;
// an empty queue runs a frame.
LoopResult RunLoop(int64_t frameLimit = 1000)
{
    LoopResult result;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The frame limit stops a script that never closes from looping forever.
    while (result.framesRun < frameLimit) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                result.quit = true;
                result.quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            ++result.framesRun;
            // The host's frame number must equal the loop's own count, so each empty removing peek
            // begins exactly one frame.
            EXPECT_EQ(host::Started()->FrameNumber(), result.framesRun);
        }
    }
    return result;
}

std::vector<UINT> MessagesOnly()
{
    std::vector<UINT> out;
    for (const Seen& s : gSeen) {
        out.push_back(s.message);
    }
    return out;
}

class WindowMessagesTest : public ::testing::Test {
protected:
    // The log is cleared before FreshPlatform, so messages from the new host's start are kept.
    void Start(const std::string& script)
    {
        gSeen.clear();
        FreshPlatform(dir_, script);
    }
    void TearDown() override
    {
        host::ResetForTesting();
        PlatformResetWindowsForTesting();
    }
    TempDir dir_;
};

TEST_F(WindowMessagesTest, ScriptedCloseDestroysTheWindowAndQuitsWithZero)
{
    Start("3 close\n");
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const LoopResult result = RunLoop();
    ASSERT_TRUE(result.quit);
    EXPECT_EQ(result.quitCode, 0u);
    // The first two frames run, and the script's frame-3 close is delivered before frame 3 begins.
    EXPECT_EQ(result.framesRun, 2);  // the close for frame 3 comes before it runs
    EXPECT_EQ(MessagesOnly(), (std::vector<UINT>{WM_CREATE, WM_ACTIVATE, WM_CLOSE, WM_DESTROY}));
    // WM_CLOSE led RecordingProc to destroy the window, so the handle is gone.
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // the quit message went once
}

TEST_F(WindowMessagesTest, MaxFramesClosesAfterTheLastFrame)
{
    Start("");
    // The limit is set after Start, so it is read when frames run, not when the platform is made.
    // After frame 5 a close is queued.
    setenv("QUORVEX_MAX_FRAMES", "5", 1);
    ASSERT_NE(MakeWindow(), nullptr);
    const LoopResult result = RunLoop();
    ASSERT_TRUE(result.quit);
    EXPECT_EQ(result.framesRun, 5);
    ASSERT_GE(gSeen.size(), 2u);
    // WM_DESTROY is the last message, so the close is second from last and arrived with frame 5
    // already run.
    EXPECT_EQ(gSeen[gSeen.size() - 2].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(gSeen[gSeen.size() - 2].frame, 5);
}

TEST_F(WindowMessagesTest, FocusChangesArriveBeforeTheirFrame)
{
    // The text after '#' is a comment in the script. Focus out at frame 2 arrives after frame 1,
    // focus in at 4 after frame 3, and the close at 6 stops the loop with 5 frames run.
    Start("2 focus out\n4 focus in   # back again\n6 close\n");
    ASSERT_NE(MakeWindow(), nullptr);
    const LoopResult result = RunLoop();
    ASSERT_TRUE(result.quit);
    EXPECT_EQ(result.framesRun, 5);
    std::vector<Seen> activations;
    for (size_t i = 1; i < gSeen.size(); ++i) {  // [0] is WM_CREATE, [1] the activation at creation
        if (gSeen[i].message == WM_ACTIVATE) {
            activations.push_back(gSeen[i]);
        }
    }
    ASSERT_EQ(activations.size(), 3u);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_ACTIVE);
    EXPECT_EQ(activations[0].frame, 0);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_INACTIVE);
    EXPECT_EQ(activations[1].frame, 1);
    EXPECT_EQ(LOWORD(activations[2].wParam), WA_ACTIVE);
    EXPECT_EQ(activations[2].frame, 3);
}

TEST_F(WindowMessagesTest, HostEventsWaitForThePump)
{
    Start("1 close\n");
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const size_t afterCreation = gSeen.size();
    // None of these calls may deliver the waiting close.
    SetWindowLongA(window, GWL_STYLE, 0x90880000);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 800, 600, SWP_SHOWWINDOW);
    ShowCursor(FALSE);
    // The close waits in the queue because these calls only change window state and do not pump
    // messages.
    EXPECT_EQ(gSeen.size(), afterCreation);
    MSG msg;
    // The frame-1 close is queued before any frame runs and is addressed to the window.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, window);
}

TEST_F(WindowMessagesTest, GetMessageWaitsThroughFramesAndEndsOnQuit)
{
    Start("4 close\n");
    ASSERT_NE(MakeWindow(), nullptr);
    MSG msg;
    // GetMessageA keeps running frames while the queue is empty, until frame 4's close comes due.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    // Dispatching the close destroys the window and posts the quit, so the next GetMessageA
    // returns FALSE.
    DispatchMessageA(&msg);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    PlatformResetWindowsForTesting();
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);  // no window: nothing can ever come
}

TEST_F(WindowMessagesTest, StylesAndRectanglesAreExactlyWhatWasSet)
{
    Start("");
    HWND window = MakeWindow(0x10C80000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x10C80000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_TOPMOST));
    // SetWindowLongA returns the style it replaces.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x90880000))), 0x10C80000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x90880000u);

    RECT rect = {0, 0, 1024, 768};
    // With this style the rectangle comes back unchanged on left, right and bottom, so the outer
    // size below equals the client size.
    ASSERT_TRUE(AdjustWindowRect(&rect, 0x10C80000, TRUE));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(rect.bottom, 768);
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                             SWP_SHOWWINDOW));
    // SWP_NOSIZE keeps 1024x768 and only moves the window to 40,30.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 40, 30, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW));
    RECT outer;
    RECT client;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right, 40 + 1024);
    EXPECT_EQ(outer.bottom, 30 + 768);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    auto* headless = static_cast<host::HeadlessHost*>(host::Started());
    // The host's client size follows the window's size.
    EXPECT_EQ(headless->ClientWidth(), 1024);
    EXPECT_EQ(headless->ClientHeight(), 768);

    // A second class of the same name is refused; a destroyed window answers nothing.
    WNDCLASSA again = {};
    again.lpfnWndProc = RecordingProc;
    // Only the case differs from "D3D Window", and registration is still refused, so class names
    // match without regard to case.
    again.lpszClassName = "d3d window";
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(CreateWindowExA(0, "No Class", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(GetWindowRect(window, &outer));
    // A destroyed window's style reads as 0.
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), 0);
    EXPECT_FALSE(headless->WindowOpen());
}

TEST_F(WindowMessagesTest, CursorCountsShowsAndFollowsTheMouse)
{
    // The window's client area starts at screen 100,50. Host cursor 400,300 is therefore screen
    // 500,350, and the frame-2 move of 15,-20 gives 515,330.
    Start("2 mouse 15 -20\n");
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 100, 50, 800, 600, SWP_SHOWWINDOW));
    auto* headless = static_cast<host::HeadlessHost*>(host::Started());
    host::Started()->SetCursor(400, 300);

    // ShowCursor returns the display count: FALSE takes it from 0 to -1 and hides the cursor, and
    // TRUE brings it back to 0 and shows it.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(headless->CursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(headless->CursorVisible());
    // A null cursor hides the pointer and returns the previous cursor; setting that cursor again
    // makes it visible.
    HCURSOR arrow = SetCursor(nullptr);
    EXPECT_NE(arrow, nullptr);
    EXPECT_FALSE(PlatformCursorVisible());
    SetCursor(arrow);
    EXPECT_TRUE(PlatformCursorVisible());

    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 500);
    EXPECT_EQ(point.y, 350);
    RunLoop(2);
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 515);
    EXPECT_EQ(point.y, 330);
    ASSERT_TRUE(SetCursorPos(5000, 60));  // kept inside the client area
    ASSERT_TRUE(GetCursorPos(&point));
    // X is clamped to the last client column, 100 + 800 - 1; y=60 already lies inside and is left
    // alone.
    EXPECT_EQ(point.x, 100 + 799);
    EXPECT_EQ(point.y, 60);
}

TEST_F(WindowMessagesTest, SystemCloseCommandAndPostedMessages)
{
    Start("");
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 7, 8));
    ASSERT_TRUE(PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));  // filtered past the first
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
    // The window's remaining message went with it; the quit message follows.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // Posting to a destroyed window fails.
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}

TEST(CommandLineTest, RebuiltFromTheArguments)
{
    // The rebuilt command line quotes the program path and joins the other arguments unquoted,
    // separated by single spaces.
    char program[] = "/opt/quorvex/quorvex";
    char first[] = "-A";
    char second[] = "Main.dat";
    char* argv[] = {program, first, second, nullptr};
    PlatformSetCommandLine(3, argv);
    EXPECT_STREQ(GetCommandLineA(), "\"/opt/quorvex/quorvex\" -A Main.dat");
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
