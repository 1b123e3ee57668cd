/*
 * Checks MouseClass against a fake device. The checks cover relative motion scaled onto a 640 by
 * 480 screen, clamped or wrapped, smoothed motion, button flags with repeat and double click, hit
 * tests, cursor drawing through the recording drawer, and device failures. MouseRig gives the
 * mouse a cursor material first, because a mouse without one does not read its device. Each Move
 * sets one frame's relative motion and runs one Update of 1/64 s. Button bytes set with Button are
 * read on the next Move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fake_direct_input.h"
#include "input/mouse.h"
#include "recording_drawing.h"
#include "scene/scene_manager.h"

namespace input_test {
namespace {

constexpr float kFrame = 1.0f / 64.0f;

// Members are built in order: the drawer is installed and the fake device exists before the mouse,
// and the mouse is destroyed first.
struct MouseRig {
    MouseRig() : mouse(std::make_unique<MouseClass>(&input, nullptr))
    {
        cursor = drawing.AddMaterial("Cursor.tga");
        // A cursor of size 10 makes the mouse live; without one, Update reads nothing.
        mouse->SetCursor(AsMaterial(cursor), 10.0f, 0);
    }
    int32_t Move(int dx, int dy, int wheel = 0)
    {
        input.mouse.mouse.lX = dx;
        input.mouse.mouse.lY = dy;
        // lZ is the wheel, in device units for this frame.
        input.mouse.mouse.lZ = wheel;
        return mouse->Update(kFrame);
    }
    // Device order: 0 left, 1 right, 2 middle.
    void Button(int device, bool down) { input.mouse.mouse.rgbButtons[device] = down ? 0x80 : 0; }

    RecordingDrawing drawing;
    FakeInput input;
    std::unique_ptr<MouseClass> mouse;
    FakeMaterial* cursor = nullptr;
};

TEST(MouseMotion, FullScreenScalesClampsAndWraps)
{
    MouseRig rig;
    EXPECT_FLOAT_EQ(rig.mouse->position.x, 320.0f);
    EXPECT_FLOAT_EQ(rig.mouse->position.y, 240.0f);
    // Motion is scaled by 1.5, so 10 becomes 15 and -4 becomes -6; 240 wheel units are 2 notches.
    rig.Move(10, -4, 240);
    EXPECT_FLOAT_EQ(rig.mouse->position.x, 335.0f);
    EXPECT_FLOAT_EQ(rig.mouse->position.y, 234.0f);
    EXPECT_FLOAT_EQ(rig.mouse->rawMotion.z, 2.0f);  // the wheel in notches
    // smoothedMotion keeps 0.9 of its old value plus 0.1 of this frame's motion: 0.1 x 15 = 1.5,
    // then 0.9 x 1.5 = 1.35 after a still frame.
    EXPECT_FLOAT_EQ(rig.mouse->smoothedMotion.x, 1.5f);
    EXPECT_FLOAT_EQ(rig.mouse->virtualPosition.x, 335.0f);  // view scale 1
    rig.Move(0, 0);
    EXPECT_FLOAT_EQ(rig.mouse->smoothedMotion.x, 1.35f);
    EXPECT_FLOAT_EQ(rig.mouse->previousPosition.x, 335.0f);

    // After scaling, -1500 and +1500 push past both edges, which clamp to 0 and 480 inclusive.
    rig.Move(-1000, 1000);
    EXPECT_FLOAT_EQ(rig.mouse->position.x, 0.0f);
    EXPECT_FLOAT_EQ(rig.mouse->position.y, 480.0f);

    MouseRig wrapped;
    wrapped.mouse->wrap = 1;
    wrapped.Move(-330, 0);  // 320 - 495 = -175
    EXPECT_FLOAT_EQ(wrapped.mouse->position.x, 640.0f - 175.0f);
    wrapped.Move(200, 0);  // 465 + 300 = 765
    // Wrapping takes 640 off a position past the right edge: 765 - 640 = 125.
    EXPECT_FLOAT_EQ(wrapped.mouse->position.x, 125.0f);
}

TEST(MouseMotion, InertWithoutACursor)
{
    FakeInput input;
    MouseClass mouse(&input, nullptr);
    input.mouse.mouse.lX = 50;
    input.mouse.mouse.rgbButtons[0] = 0x80;
    EXPECT_EQ(mouse.Update(kFrame), 0);
    // With no cursor, Update returns 0 without reading the device, so motion and buttons are
    // ignored.
    EXPECT_EQ(input.mouse.reads, 0);
    EXPECT_FLOAT_EQ(mouse.position.x, 320.0f);
    EXPECT_EQ(mouse.pressed[0], 0);
    // An unknown cursor material still makes the mouse live, but nothing is drawn.
    RecordingDrawing drawing;
    // The lookup fails with a failure HRESULT, yet the mouse reads its device from the next Update
    // on.
    EXPECT_EQ(mouse.SetCursorByName("Missing.tga", 8.0f, 0), static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(mouse.Update(kFrame), 0);
    EXPECT_EQ(mouse.pressed[0], 1);
    mouse.DrawCursor();
    // DrawCursor skips a cursor whose material was not found.
    EXPECT_TRUE(drawing.calls.empty());
}

TEST(MouseButtons, HeldButtonRepeatsAndQuickClicksDouble)
{
    MouseRig rig;
    rig.Button(0, true);
    std::vector<int> repeats;
    for (int frame = 1; frame <= 50; ++frame) {
        rig.Move(0, 0);
        if (frame == 1) {
            EXPECT_EQ(rig.mouse->pressed[0], 1);
            EXPECT_EQ(rig.mouse->single[0], 1);
        }
        if (rig.mouse->repeat[0]) {
            repeats.push_back(frame);
        }
    }
    // The press, then every 0.33 s with no first delay (21.12 frames).
    const std::vector<int> expected = {1, 22, 43};
    EXPECT_EQ(repeats, expected);
    // heldTime counts every frame held: 50 of 1/64 s.
    EXPECT_FLOAT_EQ(rig.mouse->heldTime[0], 50 * kFrame);

    MouseRig clicks;
    clicks.Button(2, true);  // the device's middle button is our button 1
    clicks.Move(0, 0);
    EXPECT_EQ(clicks.mouse->pressed[1], 1);
    clicks.Button(2, false);
    clicks.Move(0, 0);
    EXPECT_EQ(clicks.mouse->released[1], 1);
    clicks.Button(1, true);  // right, inside the window: only pressed
    clicks.Move(0, 0);
    EXPECT_EQ(clicks.mouse->pressed[2], 1);
    EXPECT_EQ(clicks.mouse->single[2], 0);
    EXPECT_EQ(clicks.mouse->doubleClicked[2], 0);
    clicks.Button(1, false);
    // Releasing right and pressing middle in one frame gives middle its second click inside the
    // window, which is a double click.
    clicks.Button(2, true);
    clicks.Move(0, 0);
    EXPECT_EQ(clicks.mouse->doubleClicked[1], 1);
    // The double click clears the remembered button.
    EXPECT_EQ(clicks.mouse->lastClickedButton, MouseClass::kNoButton);
}

TEST(MouseQueries, RectanglesAndCirclesIncludeTheirEdges)
{
    MouseRig rig;  // at (320, 240)
    // The rectangle is x, y, width, height with both edges included, so 300 + 20 reaches the
    // cursor at 320.
    EXPECT_TRUE(rig.mouse->IsInRect(300.0f, 200.0f, 20.0f, 40.0f));
    EXPECT_TRUE(rig.mouse->IsInRect(320.0f, 240.0f, 0.0f, 0.0f));
    // A width of 19.9 ends at 319.9, short of 320.
    EXPECT_FALSE(rig.mouse->IsInRect(300.0f, 200.0f, 19.9f, 40.0f));
    const struct {
        float x, y, r;
        bool within;
    } circles[] = {
        {323.0f, 244.0f, 5.0f, true},                                  // on the edge
        {323.0f, 244.0f, 4.9f, false},  {320.0f, 240.0f, 0.0f, true},  // a point circle at the cursor
        {320.0f, 240.0f, -1.0f, false},                                // a distance is never negative
        {323.0f, 244.0f, -5.0f, false}, {320.0f, 240.0f, NAN, false},
        {1e30f, 240.0f, 5e29f, false},  // far points do not overflow into a match
        {1e30f, 240.0f, 2e30f, true},
    };
    // (323, 244) lies 3 and 4 from the cursor, a distance of 5.
    for (const auto& c : circles) {
        EXPECT_EQ(rig.mouse->IsWithin(c.x, c.y, c.r), c.within) << c.x << ", " << c.y << " r " << c.r;
    }
    // Button names run to index 5; index 6 gets the fallback name.
    EXPECT_STREQ(MouseClass::GetButtonName(5), "Mouse Z");
    EXPECT_STREQ(MouseClass::GetButtonName(6), "Not a Mouse Key");
    // Each channel keeps its low byte: 266 gives 0x0A, 20 gives 0x14 and -1 gives 0xFF, with 0xFF
    // as the top byte.
    EXPECT_EQ(rig.mouse->SetCursorColour(256 + 10, 20, -1), 0xFF0A14FFu);
}

TEST(MouseCursor, DrawnCentredAndFollowsItsMaterial)
{
    MouseRig rig;
    rig.mouse->DrawCursor();
    ASSERT_EQ(rig.drawing.calls.size(), 1u);
    const DrawCall& sprite = rig.drawing.calls[0];
    EXPECT_EQ(sprite.what, "sprite");
    // The sprite is centred at 320 - 10 and 240 - 10, with the size of 10 as half its width of 20.
    EXPECT_FLOAT_EQ(sprite.x, 310.0f);
    EXPECT_FLOAT_EQ(sprite.y, 230.0f);
    EXPECT_FLOAT_EQ(sprite.w, 20.0f);
    EXPECT_FLOAT_EQ(sprite.depth, 1.0f);
    EXPECT_EQ(sprite.material, AsMaterial(rig.cursor));

    // The pack is reloaded: the old material goes and one of the same name comes.
    rig.cursor->live = false;
    // The old material is no longer live, and the drawer's newest live material of that name is
    // the new one.
    FakeMaterial* reloaded = rig.drawing.AddMaterial("Cursor.tga");
    rig.mouse->DrawCursor();
    ASSERT_EQ(rig.drawing.calls.size(), 2u);
    // Once its material is not live, DrawCursor looks the cursor up again by name.
    EXPECT_EQ(rig.drawing.calls[1].material, AsMaterial(reloaded));

    // Gone for good: nothing is drawn with it.
    reloaded->live = false;
    rig.mouse->DrawCursor();
    EXPECT_EQ(rig.drawing.calls.size(), 2u);
    // ... and it is found again once it is back.
    FakeMaterial* back = rig.drawing.AddMaterial("Cursor.tga");
    rig.mouse->DrawCursor();
    ASSERT_EQ(rig.drawing.calls.size(), 3u);
    EXPECT_EQ(rig.drawing.calls[2].material, AsMaterial(back));

    rig.mouse->visible = 0;
    rig.mouse->DrawCursor();
    // With visible at 0, nothing is drawn even though the material is live.
    EXPECT_EQ(rig.drawing.calls.size(), 3u);
}

TEST(MouseDevice, FailedSetUpLeavesAnIdleMouse)
{
    FakeInput noDevice;
    noDevice.failMouse = true;
    MouseClass a(&noDevice, nullptr);
    EXPECT_FALSE(a.HasDevice());
    // Setting a null cursor on a mouse without a device still leaves Update returning 0 and the
    // position unmoved.
    a.SetCursor(nullptr, 10.0f, 0);
    EXPECT_EQ(a.Update(kFrame), 0);
    EXPECT_FLOAT_EQ(a.position.x, 320.0f);

    FakeInput badFormat;
    badFormat.mouse.formatResult = DIERR_INVALIDPARAM;
    {
        MouseClass b(&badFormat, nullptr);
        EXPECT_FALSE(b.HasDevice());
        // A refused data format stops set-up before the device is acquired.
        EXPECT_EQ(badFormat.mouse.acquires, 0);
    }
    // After destruction the fake is back to one reference, so nothing is kept.
    EXPECT_EQ(badFormat.mouse.references, 1u);
}

TEST(MouseDevice, LostInputIsRecoveredOrGivenUp)
{
    MouseRig rig;
    rig.input.mouse.lostReads = 3;
    // Three lost reads are retried, and the motion of 4 still arrives, scaled to 6.
    EXPECT_EQ(rig.Move(4, 0), 0);
    EXPECT_FLOAT_EQ(rig.mouse->position.x, 326.0f);
    rig.input.mouse.lostReads = 1000000;
    EXPECT_EQ(rig.Move(0, 0), DIERR_INPUTLOST);
    rig.input.mouse.lostReads = 0;
    rig.input.mouse.readResult = DIERR_NOTACQUIRED;
    // A read error other than lost input is returned from the frame's Update.
    EXPECT_EQ(rig.Move(0, 0), DIERR_NOTACQUIRED);
}

TEST(MouseCollider, MadeAndGoneWithTheMouse)
{
    FakeInput input;
    {
        SceneManager scene;
        auto mouse = std::make_unique<MouseClass>(&input, nullptr);
        // A new mouse's collider has no owner, no hit and no hit instance.
        EXPECT_EQ(mouse->collider.owner, nullptr);
        EXPECT_FALSE(mouse->collider.hit);
        EXPECT_EQ(mouse->collider.hitInstance, nullptr);
        scene.AttachCollider(&mouse->collider);
        // Attaching links the collider in at the head of the scene's list.
        ASSERT_EQ(scene.colliderList, &mouse->collider);
        mouse.reset();  // the scene's list no longer holds it
        EXPECT_EQ(scene.colliderList, nullptr);
    }
    // A scene that goes first lets go of the mouse's collider.
    auto mouse = std::make_unique<MouseClass>(&input, nullptr);
    {
        SceneManager scene;
        scene.AttachCollider(&mouse->collider);
    }
    EXPECT_EQ(mouse->collider.owner, nullptr);
    mouse.reset();
}

}  // namespace
}  // namespace input_test
