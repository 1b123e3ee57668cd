/*
 * Tests the hot spot manager through an InputRig whose fake mouse supplies per-frame movement,
 * while RecordingDrawing and RecordingSounds capture sprites, text and sound calls. The fixture's
 * Frame turns an absolute cursor target into the relative lX/lY the fake mouse reports, sets the
 * button bytes, and runs one input manager update; Click is a pressed frame followed by a released
 * one. CountingSpot counts each callback the manager makes. Spots made by Spot belong to the test,
 * and TearDown resets the rig's manager before deleting them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/hot_spot_manager.h"
#include "input_rig.h"
#include "platform/types/dik_codes.h"
#include "recording_drawing.h"

namespace input_test {
namespace {

class CountingSpot : public HotSpot {
public:
    // Each callback bumps its counter and returns true, since the pre-increment result is always
    // above zero.
    bool OnActivate() override { return ++activations > 0; }
    bool OnGrab() override { return ++grabs > 0; }
    bool OnDrop() override { return ++drops > 0; }
    bool OnRightClick() override { return ++rightClicks > 0; }
    bool OnDrag() override { return ++drags > 0; }
    int activations = 0, grabs = 0, drops = 0, rightClicks = 0, drags = 0;
};

class HotSpots : public ::testing::Test {
protected:
    void SetUp() override
    {
        art = drawing.AddMaterial("Button.tga", 16, 8);
        rig.manager->mouse->SetCursor(AsMaterial(drawing.AddMaterial("Cursor.tga")), 4.0f, 0);
        // With x and y scale 1, a delta of N moves the cursor N units, which Frame relies on to
        // land exactly on its target.
        rig.manager->mouse->moveScale = MouseVector{1.0f, 1.0f, 1.0f / 120.0f};
        spots = rig.manager->hotSpots;
    }
    // Moves the cursor to (x, y) and runs a frame of the Input Manager.
    void Frame(float x, float y, bool left = false, bool right = false)
    {
        MouseClass* mouse = rig.manager->mouse;
        // The delta is taken from the cursor's current position. For example, moving from x 110 to
        // 160 reports lX 50.
        rig.input.mouse.mouse.lX = static_cast<LONG>(x - mouse->position.x);
        rig.input.mouse.mouse.lY = static_cast<LONG>(y - mouse->position.y);
        // 0x80 is the pressed bit of a DirectInput button byte; button 0 is left and button 1 is
        // right.
        rig.input.mouse.mouse.rgbButtons[0] = left ? 0x80 : 0;
        rig.input.mouse.mouse.rgbButtons[1] = right ? 0x80 : 0;
        rig.manager->Update(kStep);
    }
    void Click(float x, float y)
    {
        Frame(x, y, true);
        Frame(x, y, false);
    }
    CountingSpot* Spot(float x, float y, float w, float h)
    {
        CountingSpot* spot = new CountingSpot();
        made.push_back(spot);
        spot->SetRect(x, y, w, h, AsMaterial(art));
        spots->Add(spot);
        return spot;
    }
    void TearDown() override
    {
        // The manager goes first so it no longer holds the spots when they are deleted.
        rig.manager.reset();
        for (CountingSpot* spot : made) {
            delete spot;
        }
    }

    RecordingDrawing drawing;
    RecordingSounds sounds;
    FakeMaterial* art = nullptr;
    std::vector<CountingSpot*> made;
    InputRig rig;
    HotSpotManager* spots = nullptr;
};

TEST_F(HotSpots, PushButtonIsOnForOneFrame)
{
    CountingSpot* button = Spot(100, 100, 50, 20);
    Frame(120, 110);
    EXPECT_EQ(button->hovered, 1);
    EXPECT_EQ(button->visualState, kHotSpotHovered);
    // on is set only on the frame the press begins. Holding the button clears it on the next frame
    // without a second activation.
    Frame(120, 110, true);
    EXPECT_EQ(button->on, 1);
    EXPECT_EQ(button->visualState, kHotSpotOn);
    EXPECT_EQ(button->activations, 1);
    Frame(120, 110, true);
    EXPECT_EQ(button->on, 0);
    Frame(120, 110, false);
    EXPECT_EQ(button->activations, 1);
    EXPECT_EQ(button->visualState, kHotSpotHovered);
    // The inside test leaves out the edges.
    Frame(100, 110);
    EXPECT_EQ(button->hovered, 0);
    EXPECT_EQ(button->visualState, kHotSpotNormal);
    // PointInRect counts the left edge x 100 as inside, so the hover test used by Update is
    // stricter than it.
    EXPECT_TRUE(HotSpotManager::PointInRect(button->rect, 100, 110));
    // A right press with the left button up sets rightClicked and calls OnRightClick once.
    Frame(120, 110, false, true);
    EXPECT_EQ(button->rightClicked, 1);
    EXPECT_EQ(button->rightClicks, 1);
}

TEST_F(HotSpots, RadioGroupKeepsOneOn)
{
    CountingSpot* a = Spot(0, 0, 40, 40);
    CountingSpot* b = Spot(50, 0, 40, 40);
    CountingSpot* other = Spot(100, 0, 40, 40);
    for (CountingSpot* spot : {a, b, other}) {
        spot->toggleMode = 1;
    }
    // a and b share group 3. other keeps its own group, so clicking it never turns a or b off.
    a->group = b->group = 3;
    Click(20, 20);
    Click(120, 20);
    EXPECT_TRUE(a->on && other->on);
    Click(70, 20);
    EXPECT_EQ(b->on, 1);
    EXPECT_EQ(a->on, 0);
    EXPECT_EQ(a->visualState, kHotSpotNormal);
    EXPECT_EQ(other->on, 1);  // not in the group
    // Pressed again it turns off only when it can untoggle.
    Click(70, 20);
    EXPECT_EQ(b->on, 0);
    // b is off here. With canUntoggle 0 the first click turns it on and the second leaves it on.
    b->canUntoggle = 0;
    Click(70, 20);
    Click(70, 20);
    EXPECT_EQ(b->on, 1);
    // Moving the cursor away leaves a toggled spot drawn as on rather than normal.
    Frame(300, 300);
    EXPECT_EQ(b->visualState, kHotSpotOn);
    // Activating from code enforces the group the same way a click does.
    spots->Activate(a);
    EXPECT_EQ(a->on, 1);
    EXPECT_EQ(b->on, 0);
}

TEST_F(HotSpots, DragMovesWithinTheLimitsAndDropsOnce)
{
    CountingSpot* handle = Spot(100, 100, 20, 20);
    handle->SetMaterial(AsMaterial(art), kHotSpotOn, "Click.wav");
    handle->SetMaterial(AsMaterial(art), kHotSpotDragged, "Slide.wav");
    handle->SetLimits(100, 100, 220, 120);  // 100 units of travel in x
    EXPECT_EQ(handle->draggable, 1);
    Frame(110, 110);
    Frame(110, 110, true);
    EXPECT_EQ(handle->grabs, 1);
    EXPECT_EQ(handle->visualState, kHotSpotDragged);
    EXPECT_EQ(sounds.playing, std::vector<std::string>{"Slide.wav"});
    // The cursor moves 50 right and 30 down. x follows to 150, but y stays at 100 because the
    // limits 100..120 exactly hold the 20-unit-high spot. valueX is (150 - 100) / 100 = 0.5.
    Frame(160, 140, true);
    EXPECT_FLOAT_EQ(handle->rect.x, 150.0f);
    EXPECT_FLOAT_EQ(handle->rect.y, 100.0f);
    EXPECT_FLOAT_EQ(handle->valueX, 0.5f);
    EXPECT_FLOAT_EQ(handle->previousRect.x, 100.0f);
    spots->Draw();
    EXPECT_EQ(sounds.log.back(), "volume Slide.wav 1.000");  // moved 50 units this frame
    // Far past the limit, rect.x clamps at 220 - 20 = 200 and valueX at 1.
    Frame(600, 110, true);
    EXPECT_FLOAT_EQ(handle->rect.x, 200.0f);
    EXPECT_FLOAT_EQ(handle->valueX, 1.0f);
    EXPECT_GE(handle->drags, 2);
    // Releasing drops the spot, and the looping drag sound gives way to the on-state sound.
    Frame(600, 110, false);
    EXPECT_EQ(handle->drops, 1);
    EXPECT_EQ(handle->dropped, 1);
    EXPECT_EQ(spots->grabbedSpot, nullptr);
    EXPECT_EQ(sounds.playing, std::vector<std::string>{"Click.wav"});
    // dropped lasts one frame, and a further release frame raises no second drop.
    Frame(600, 110, false);
    EXPECT_EQ(handle->drops, 1);
    EXPECT_EQ(handle->dropped, 0);
}

TEST_F(HotSpots, FreeDragCarriesItsLimits)
{
    CountingSpot* handle = Spot(100, 100, 20, 20);
    handle->SetLimits(90, 90, 130, 130);
    handle->freeDrag = 1;
    Frame(105, 105);
    Frame(105, 105, true);
    // A move of (200, 150) shifts the limits with the spot: xMin becomes 90 + 200 = 290 and yMax
    // 130 + 150 = 280, so rect lands unclamped at (300, 250).
    Frame(305, 255, true);
    EXPECT_FLOAT_EQ(handle->rect.x, 300.0f);
    EXPECT_FLOAT_EQ(handle->rect.y, 250.0f);
    EXPECT_FLOAT_EQ(handle->xMin, 290.0f);
    EXPECT_FLOAT_EQ(handle->yMax, 280.0f);
}

// However a grab ends, the looping drag sound stops with it.
TEST_F(HotSpots, EveryEndOfAGrabStopsTheDragSound)
{
    const char* ways[] = {"disabled", "made inert", "removed", "drag sound replaced", "disabled between frames"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // Each way starts from an empty list of playing sounds.
        sounds.playing.clear();
        // A fresh spot for each way. It is also kept in made, so TearDown deletes it after
        // RemoveAll has dropped it.
        CountingSpot* handle = Spot(100, 100, 20, 20);
        handle->SetMaterial(AsMaterial(art), kHotSpotDragged, "Slide.wav");
        handle->SetLimits(0, 0, 400, 400);
        Frame(110, 110);
        Frame(110, 110, true);
        ASSERT_EQ(spots->grabbedSpot, handle);
        ASSERT_EQ(sounds.playing.size(), 1u);
        const std::string name = way;
        if (name == "disabled") {
            handle->Disable();
        } else if (name == "made inert") {
            handle->SetInert(true);
        } else if (name == "removed") {
            spots->Remove(handle);
        } else if (name == "drag sound replaced") {
            handle->SetMaterial(AsMaterial(art), kHotSpotDragged, "Other.wav");
            // The replaced sound's handle is reset to -1 while the grab itself remains, so
            // grabbedSpot is not checked for this way.
            EXPECT_EQ(handle->sounds[kHotSpotDragged].handle, -1);
        } else {
            handle->enabled = 0;
            // Clearing the field directly ends the grab on the next update, not at once.
            Frame(150, 150, true);
        }
        EXPECT_TRUE(sounds.playing.empty());
        if (name != "drag sound replaced") {
            EXPECT_EQ(spots->grabbedSpot, nullptr);
            EXPECT_EQ(handle->grabbed, 0);
        }
        spots->RemoveAll();
        EXPECT_EQ(spots->count, 0);
    }
}

TEST_F(HotSpots, InertSpotIsDrawnButDoesNotReact)
{
    CountingSpot* button = Spot(100, 100, 50, 20);
    button->SetInert(true);
    // An inert spot reports itself enabled only when asked with false.
    EXPECT_FALSE(button->IsEnabled(true));
    EXPECT_TRUE(button->IsEnabled(false));
    Frame(120, 110);
    Frame(120, 110, true);
    EXPECT_EQ(button->hovered, 0);
    EXPECT_EQ(button->activations, 0);
    spots->Draw();
    const std::vector<DrawCall> sprites = drawing.Calls("sprite");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].material, AsMaterial(art));
    EXPECT_FLOAT_EQ(sprites[0].depth, 10.0f);
    EXPECT_EQ(drawing.textFlags, 5);
}

TEST_F(HotSpots, SpritesAlignAndStretch)
{
    CountingSpot* centred = Spot(100, 100, 50, 20);  // image 16 x 8
    centred->horizontalAlign = 1;
    centred->verticalAlign = 4;
    CountingSpot* stretched = Spot(300, 100, 50, 20);
    stretched->stretch = 1;
    spots->Draw();
    const std::vector<DrawCall> sprites = drawing.Calls("sprite");
    ASSERT_EQ(sprites.size(), 1u);
    // The 16 x 8 image is centred across: 100 + (50 - 16) / 2 = 117. verticalAlign 4 puts it at
    // the bottom: 100 + (20 - 8) = 112.
    EXPECT_FLOAT_EQ(sprites[0].x, 117.0f);
    EXPECT_FLOAT_EQ(sprites[0].y, 112.0f);
    // The stretched spot is drawn as a spriteRect at the rect's full 50 x 20, not as a plain
    // sprite.
    const std::vector<DrawCall> rects = drawing.Calls("spriteRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].w, 50.0f);
    EXPECT_FLOAT_EQ(rects[0].h, 20.0f);
}

TEST_F(HotSpots, TooltipAfterTheDelayStaysOnTheScreen)
{
    spots->tooltipDelay = 0.004f;  // four frames of the engine's starting frame time
    // The spot ends at x 639, so a 24 * 7 = 168-wide tooltip from the cursor at 630 would pass the
    // right edge.
    CountingSpot* button = Spot(560, 100, 79, 20);
    button->SetTooltip("A long tooltip text here");  // 24 characters, 7 units each at size 14
    for (int i = 0; i < 30; ++i) {
        Frame(630, 110);
        spots->Draw();
    }
    const std::vector<DrawCall> boxes = drawing.Calls("blank");
    ASSERT_FALSE(boxes.empty());
    // The box is pushed back so that its right edge sits at 800.
    EXPECT_FLOAT_EQ(boxes.back().x + boxes.back().w, 800.0f);
    EXPECT_FLOAT_EQ(boxes.back().depth, 1.0f);
    const std::vector<DrawCall> texts = drawing.Calls("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "A long tooltip text here");

    // While a text entry runs no tooltip shows.
    drawing.calls.clear();
    rig.manager->keyboard->BeginTextEntry("", 10, -1, 0.0f);
    // Moving off the button first means the hovering that follows starts while the entry runs.
    Frame(300, 300);
    for (int i = 0; i < 30; ++i) {
        Frame(630, 110);
        spots->Draw();
    }
    EXPECT_TRUE(drawing.Calls("blank").empty());
    EXPECT_TRUE(drawing.Calls("text").empty());
}

TEST_F(HotSpots, ToggleTooltipNamesItsState)
{
    spots->tooltipDelay = 0.002f;
    CountingSpot* toggle = Spot(100, 100, 50, 20);
    toggle->toggleMode = 1;
    toggle->SetText("Sound");
    for (int i = 0; i < 30; ++i) {
        Frame(120, 110);
        spots->Draw();
    }
    const std::vector<DrawCall> texts = drawing.Calls("text");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2].text, "Sound");
    EXPECT_EQ(texts.back().text, " [Inactive]");
    // The state text follows the 5 characters of "Sound" at 7 units each. It reads Inactive
    // because the toggle was never clicked.
    EXPECT_FLOAT_EQ(texts.back().x, texts[texts.size() - 2].x + 5 * 7.0f);
}

TEST_F(HotSpots, OwnedSpotsGoWithTheManager)
{
    HotSpot* owned = spots->Create(10, 10, 30, 30, AsMaterial(art));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->manager, spots);
    EXPECT_EQ(owned->visualState, kHotSpotNormal);
    EXPECT_EQ(spots->count, 1);
    // Spots created from now on belong to page 2, so DisablePage(2) reaches only the second one.
    spots->defaultPage = 2;
    HotSpot* paged = spots->Create(50, 10, 30, 30, nullptr);
    spots->DisablePage(2);
    EXPECT_EQ(paged->enabled, 0);
    EXPECT_EQ(owned->enabled, 1);
    spots->EnablePage(-1);
    EXPECT_EQ(paged->enabled, 1);
    // Removing an owned spot drops the count and ends it as a child of the manager.
    spots->Remove(owned);
    EXPECT_EQ(spots->count, 1);
    EXPECT_FALSE(spots->IsLiveChild(owned));
}

TEST(HotSpotMaterials, NamedMaterialsComeThroughTheMaterialManager)
{
    RecordingDrawing drawing;
    RecordingSounds sounds;
    // A spot with no manager. The recorders in scope capture its material and sample loads.
    HotSpot spot;
    EXPECT_TRUE(spot.Accepts());  // the default query
    // The name sets every state's material, with glow on, and centreX = 10 + 30 / 2 = 25.
    spot.SetRectByName(10, 20, 30, 40, "Panel.tga", true);
    MaterialClass* panel = drawing.FindMaterial("Panel.tga");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(drawing.lastGlow);
    EXPECT_FLOAT_EQ(spot.rect.centreX, 25.0f);
    for (int32_t state = 0; state < kHotSpotStateCount; ++state) {
        EXPECT_EQ(spot.materials[state].Get(), panel) << state;
    }
    EXPECT_EQ(spot.CurrentMaterial(), panel);

    // One state by name, with its sound; the drag state's sound loops.
    spot.SetMaterialByName("Lit.tga", false, kHotSpotHovered, "Click.wav");
    MaterialClass* lit = drawing.FindMaterial("Lit.tga");
    EXPECT_FALSE(drawing.lastGlow);
    EXPECT_EQ(spot.materials[kHotSpotHovered].Get(), lit);
    EXPECT_EQ(spot.materials[kHotSpotNormal].Get(), panel);
    EXPECT_EQ(spot.CurrentMaterial(), lit);
    spot.SetMaterialByName("Drag.tga", false, kHotSpotDragged, "Drag.wav");
    // Two samples: Click.wav for the hovered state with playType 1 and no loop, then Drag.wav for
    // the dragged state with playType 0 and looping.
    ASSERT_EQ(sounds.samples.size(), 2u);
    EXPECT_EQ(sounds.samples[0]->playType, 1u);
    EXPECT_FALSE(sounds.samples[0]->loop);
    EXPECT_EQ(sounds.samples[1]->playType, 0u);
    EXPECT_TRUE(sounds.samples[1]->loop);

    // No name: nothing is looked up and nothing changes.
    spot.SetMaterialByName(nullptr, true, -1, nullptr);
    // Without a name the rect is still set (w becomes 5), while the materials stay as they were.
    spot.SetRectByName(0, 0, 5, 5, nullptr, false);
    EXPECT_EQ(spot.materials[kHotSpotHovered].Get(), lit);
    EXPECT_FLOAT_EQ(spot.rect.w, 5.0f);
}

TEST(HotSpotGeometry, MovesClampAndLimitsWiden)
{
    RecordingDrawing drawing;
    HotSpot spot(100, 100, 20, 10, nullptr);
    spot.SetLimits(150, 150, 50, 50);  // inside the rect: widened to hold it
    // The limits widen to the rect's own span of 100..120, leaving no travel, so draggable stays
    // 0.
    EXPECT_FLOAT_EQ(spot.xMin, 100.0f);
    EXPECT_FLOAT_EQ(spot.xMax, 120.0f);
    EXPECT_EQ(spot.draggable, 0);
    // The y limits 100..110 equal the height 10, so only x has travel, up to 300 - 20 = 280.
    spot.SetLimits(0, 100, 300, 110);
    EXPECT_EQ(spot.draggable, 1);
    // x clamps to 280 and y to 100. moveDelta is 280 - 100 = 180.
    spot.MoveTo(400, 500);
    EXPECT_FLOAT_EQ(spot.rect.x, 280.0f);
    EXPECT_FLOAT_EQ(spot.rect.y, 100.0f);
    EXPECT_FLOAT_EQ(spot.valueX, 1.0f);
    EXPECT_FLOAT_EQ(spot.valueY, 0.0f);  // no travel in y
    EXPECT_FLOAT_EQ(spot.moveDelta.x, 180.0f);
    // The true flag skips clamping, so x can go to -50.
    spot.MoveTo(-50, 100, true);
    EXPECT_FLOAT_EQ(spot.rect.x, -50.0f);
    // Moving home clamps the home rect by the same limits, to 280.
    spot.MoveHome(500, 500);
    EXPECT_FLOAT_EQ(spot.initialRect.x, 280.0f);
    // 100 characters are cut to 63, which fits a 64-byte buffer with its terminator.
    spot.SetText(std::string(100, 't').c_str());
    EXPECT_EQ(std::string(spot.text).size(), 63u);
    spot.SetTooltip(nullptr);
    EXPECT_STREQ(spot.tooltip, "");
}

}  // namespace
}  // namespace input_test
