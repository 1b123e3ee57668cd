/*
 * Implements a screen hot spot: a rectangle with one material and one sound for each visual state,
 * which can be dragged within limits and shows a tooltip when hovered. MoveTo, MoveFree and
 * MoveHome keep rect, its centre, moveDelta, and the 0..1 values valueX and valueY in step with
 * the limits xMin..yMax. The manager pointer links to the HotSpotManager, which this code calls to
 * release grabs and untoggle groups. Drawing and sound go through the global InputDrawing and
 * InputSounds hooks, each checked for null, so the hot spot still runs without either.
 */
#include "input/hot_spot.h"

#include <cmath>
#include <cstring>

#include "foundation/strings.h"
#include "input/hot_spot_manager.h"
#include "input/input_drawing.h"
#include "input/input_sounds.h"
#include "input/mouse.h"

namespace {

constexpr char kActiveSuffix[] = " [Active]";
constexpr char kInactiveSuffix[] = " [Inactive]";

// A material counts as usable only when the drawing hook reports its texture size; with no hook,
// every material is refused.
bool HasTexture(MaterialClass* material)
{
    InputDrawing* drawing = GetInputDrawing();
    int32_t width = 0;
    int32_t height = 0;
    return material != nullptr && drawing != nullptr && drawing->MaterialTextureSize(material, &width, &height);
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// 1 centres, 2 and 4 align to the far edge, and anything else, such as the vertical default 3,
// aligns to the near edge: for a size of 100 and an image of 40, 1 gives 30 and 2 gives 60.
float AlignOffset(int32_t align, float size, float imageSize)
{
    if (align == 1) {
        return (size - imageSize) * 0.5f;
    }
    if (align == 2 || align == 4) {
        return size - imageSize;
    }
    return 0.0f;
}

void PlaceRect(HotSpotRect& placed, float x, float y)
{
    placed.x = x;
    placed.y = y;
    placed.centreX = x + placed.w * 0.5f;
    placed.centreY = y + placed.h * 0.5f;
}

}  // namespace

HotSpot::HotSpot()
{
    // ZeroFields runs first, so that Reset's MoveTo and StopSound read defined limits and handles.
    ZeroFields();
    Reset();
    SetRect(0.0f, 0.0f, 0.0f, 0.0f, nullptr);
}

HotSpot::HotSpot(float x, float y, float w, float h, MaterialClass* material)
{
    ZeroFields();
    Reset();
    SetRect(x, y, w, h, material);
}

HotSpot::~HotSpot() = default;

void HotSpot::ZeroFields()
{
    typeId = kTypeIdHotSpot;
    manager = nullptr;
    text[0] = '\0';
    tooltip[0] = '\0';
    for (HotSpotSound& sound : sounds) {
        sound = HotSpotSound{nullptr, -1};
    }
    visualState = kHotSpotOff;
    group = -1;
    page = -1;
    rect = previousRect = initialRect = HotSpotRect{};
    xMin = xMax = yMin = yMax = 0.0f;
    valueX = valueY = 0.0f;
    moveDelta = Vector3{0.0f, 0.0f, 0.0f};
    hovered = on = toggleMode = rightClicked = grabbed = dropped = 0;
    draggable = freeDrag = stretch = owned = 0;
    canUntoggle = 1;
    hoveredColour = normalColour = onColour = HotSpotColour{255, 255, 255};
    horizontalAlign = 0;
    verticalAlign = 3;
    tooltipTimer = 0.0f;
    tooltipWidth = tooltipWidthTarget = tooltipFade = tooltipFadeTarget = 0.0f;
    depth = 10;
    enabled = 0;
    inert = 0;
}

void HotSpot::Reset()
{
    text[0] = '\0';
    tooltip[0] = '\0';
    valueX = valueY = 0.0f;
    moveDelta = Vector3{0.0f, 0.0f, 0.0f};
    enabled = 0;
    hovered = on = rightClicked = grabbed = dropped = 0;
    visualState = kHotSpotOff;
    currentMaterial = materials[0];
    draggable = freeDrag = stretch = toggleMode = 0;
    canUntoggle = 1;
    inert = 0;
    manager = nullptr;
    depth = 10;
    group = -1;
    // The limits are left as they are, so this re-clamps the current position into them and
    // recomputes valueX and valueY.
    MoveTo(rect.x, rect.y);
    horizontalAlign = 0;
    verticalAlign = 3;
    hoveredColour = normalColour = onColour = HotSpotColour{255, 255, 255};
    tooltipWidth = tooltipWidthTarget = tooltipFade = tooltipFadeTarget = 0.0f;
    // Each playing handle is stopped before its slot is cleared, so no sound goes on playing with
    // its handle lost.
    for (int32_t state = 0; state < kHotSpotStateCount; ++state) {
        materials[state].Clear();
        StopSound(state);
        sounds[state] = HotSpotSound{nullptr, -1};
    }
    currentMaterial.Clear();
    enabled = 1;
}

void HotSpot::SetRect(float x, float y, float w, float h, MaterialClass* material)
{
    // Example: (10, 20, 100, 40) gives the centre (60, 40) and limits of 10..110 and 20..60, which
    // equal the rectangle, so it cannot move until SetLimits widens them.
    rect = HotSpotRect{x, y, w, h, x + w * 0.5f, y + h * 0.5f};
    previousRect = initialRect = rect;
    xMin = x;
    xMax = x + w;
    yMin = y;
    yMax = y + h;
    // A material without a texture becomes null, which SetMaterial ignores, leaving every state's
    // material as it was.
    SetMaterial(HasTexture(material) ? material : nullptr, -1, nullptr);
}

void HotSpot::SetRectByName(float x, float y, float w, float h, const char* materialName, bool glow)
{
    InputDrawing* drawing = GetInputDrawing();
    MaterialClass* material =
        (drawing != nullptr && materialName != nullptr) ? drawing->GetMaterial(materialName, glow) : nullptr;
    SetRect(x, y, w, h, material);
}

void HotSpot::SetText(const char* value)
{
    // Null leaves the current text in place.
    if (value != nullptr) {
        StrCopyN(text, value, kTextSize);
    }
}

void HotSpot::SetTooltip(const char* value)
{
    if (value != nullptr) {
        StrCopyN(tooltip, value, kTooltipSize);
    }
}

void HotSpot::SetMaterial(MaterialClass* material, int32_t state, const char* soundName)
{
    // Null or textureless materials change nothing, neither the materials nor the sounds.
    if (!HasTexture(material)) {
        return;
    }
    // An out-of-range state, such as the -1 that SetRect passes, sets the material of every state
    // and loads no sound.
    if (state < 0 || state >= kHotSpotStateCount) {
        for (MaterialRef& each : materials) {
            each.Set(material);
        }
    } else {
        materials[state].Set(material);
        // A looping drag sound would keep playing with its handle forgotten.
        StopSound(state);
        InputSounds* soundHook = GetInputSounds();
        if (soundName != nullptr && soundHook != nullptr) {
            // Only the dragged state's sound loops; it is requested with play type 0, and every
            // other state's with 1.
            const bool drag = state == kHotSpotDragged;
            sounds[state].sample = soundHook->GetSample(soundName, drag ? 0u : 1u, drag);
        }
    }
    // The shown material switches to the new one whatever the visual state is; MoveTo then
    // re-clamps the position and recomputes the values.
    currentMaterial.Set(material);
    MoveTo(rect.x, rect.y);
}

void HotSpot::SetMaterialByName(const char* materialName, bool glow, int32_t state, const char* soundName)
{
    InputDrawing* drawing = GetInputDrawing();
    if (drawing != nullptr && materialName != nullptr) {
        SetMaterial(drawing->GetMaterial(materialName, glow), state, soundName);
    }
}

void HotSpot::PlaySound(int32_t state, bool force)
{
    if (state < 0 || state >= kHotSpotStateCount || sounds[state].sample == nullptr) {
        return;
    }
    InputSounds* soundHook = GetInputSounds();
    // Plays only on a change of state unless forced; the returned handle, which is -1 when nothing
    // played, is what StopSound and SetVolume use.
    if (soundHook != nullptr && (visualState != state || force)) {
        sounds[state].handle = soundHook->Play(sounds[state].sample, -1);
    }
}

void HotSpot::StopSound(int32_t state)
{
    if (state < 0 || state >= kHotSpotStateCount) {
        return;
    }
    HotSpotSound& sound = sounds[state];
    InputSounds* soundHook = GetInputSounds();
    if (sound.sample != nullptr && sound.handle >= 0 && soundHook != nullptr) {
        soundHook->Stop(sound.sample, sound.handle);
    }
    // Cleared even when nothing was stopped, so a stale handle is not used again.
    sound.handle = -1;
}

void HotSpot::SetVisualState(int32_t state)
{
    if (state < 0 || state >= kHotSpotStateCount) {
        return;
    }
    visualState = state;
    currentMaterial = materials[state];
}

void HotSpot::EnterVisualState(int32_t state)
{
    // The sound is tested against the old visualState before switching, so entering the state
    // already shown is silent.
    PlaySound(state, false);
    SetVisualState(state);
}

void HotSpot::SetInert(bool value)
{
    inert = value ? 1 : 0;
    if (value) {
        hovered = 0;
        if (manager != nullptr) {
            // Releasing the grab keeps an inert spot from staying held by the manager.
            manager->ReleaseGrab(this);
        }
    }
}

void HotSpot::Enable()
{
    enabled = 1;
    // Clears nothing: on, hovered and the grab keep their values, while the material shown becomes
    // the normal state's.
    SetVisualState(kHotSpotNormal);
}

void HotSpot::Disable()
{
    if (manager != nullptr) {
        manager->ReleaseGrab(this);
    }
    enabled = 0;
    hovered = on = rightClicked = grabbed = dropped = 0;
    SetVisualState(kHotSpotOff);
}

// The lower limits win where the rectangle is wider or taller than the room between them.
void HotSpot::ClampToLimits(float& x, float& y, float w, float h) const
{
    // Example: with limits of 0..50 and a width of 80, an x of 10 becomes -30 and then 0.
    if (x + w > xMax) {
        x = xMax - w;
    }
    if (x < xMin) {
        x = xMin;
    }
    if (y + h > yMax) {
        y = yMax - h;
    }
    if (y < yMin) {
        y = yMin;
    }
}

void HotSpot::MoveTo(float x, float y, bool unclamped)
{
    if (!unclamped) {
        ClampToLimits(x, y, rect.w, rect.h);
    }
    // moveDelta is this move's step, which Draw turns into the drag sound's volume.
    moveDelta = Vector3{x - rect.x, y - rect.y, 0.0f};
    PlaceRect(rect, x, y);
    const float spanX = xMax - xMin - rect.w;
    const float spanY = yMax - yMin - rect.h;
    // The position within the room left beside the rectangle: with limits of 0..200, a width of 50
    // and an x of 75, valueX is 0.5; with no room it is 0.
    valueX = spanX > 0.001f ? (x - xMin) / spanX : 0.0f;
    valueY = spanY > 0.001f ? (y - yMin) / spanY : 0.0f;
    // While grabbed, previousRect keeps the position from before the grab.
    if (!grabbed) {
        previousRect = rect;
    }
}

void HotSpot::MoveToSized(float x, float y, float w, float h, bool unclamped)
{
    rect.w = w;
    rect.h = h;
    MoveTo(x, y, unclamped);
}

void HotSpot::MoveFree(float x, float y)
{
    const float dx = x - rect.x;
    const float dy = y - rect.y;
    // The limits move with the rectangle, so nothing is clamped and valueX and valueY keep their
    // values.
    xMin += dx;
    xMax += dx;
    yMin += dy;
    yMax += dy;
    moveDelta = Vector3{dx, dy, 0.0f};
    PlaceRect(rect, x, y);
    if (!grabbed) {
        previousRect = rect;
    }
}

void HotSpot::MoveHome(float x, float y, bool unclamped)
{
    if (!unclamped) {
        ClampToLimits(x, y, initialRect.w, initialRect.h);
    }
    // Only the home rectangle moves; rect and the limits stay where they are.
    PlaceRect(initialRect, x, y);
}

void HotSpot::SetLimits(float newXMin, float newYMin, float newXMax, float newYMax)
{
    const float right = initialRect.x + initialRect.w;
    const float bottom = initialRect.y + initialRect.h;
    // The limits always take in the home rectangle: a newXMin of 50 with a home x of 20 still
    // gives an xMin of 20.
    xMin = newXMin < initialRect.x ? newXMin : initialRect.x;
    yMin = newYMin < initialRect.y ? newYMin : initialRect.y;
    xMax = newXMax > right ? newXMax : right;
    yMax = newYMax > bottom ? newYMax : bottom;
    // Draggable once any limit reaches more than 0.001 past the home rectangle.
    draggable = (initialRect.x - xMin > 0.001f || xMax - right > 0.001f || initialRect.y - yMin > 0.001f ||
                 yMax - bottom > 0.001f)
                    ? 1
                    : 0;
    MoveTo(rect.x, rect.y);
}

void HotSpot::Activate()
{
    // A spot with no manager, or a disabled one, cannot be activated.
    if (!enabled || manager == nullptr) {
        return;
    }
    SetVisualState(kHotSpotOn);
    on = 1;
    if (group >= 0) {
        manager->UntoggleGroup(this);
    }
    OnActivate();
}

void HotSpot::Draw()
{
    if (!enabled) {
        return;
    }
    InputDrawing* drawing = GetInputDrawing();
    HotSpotSound& dragSound = sounds[kHotSpotDragged];
    InputSounds* soundHook = GetInputSounds();
    if (grabbed && dragSound.sample != nullptr && dragSound.handle >= 0 && soundHook != nullptr) {
        const float length = static_cast<float>(moveDelta.Length());
        // The volume is the last move's length divided by 16, clamped to 1, with a move of 1 or
        // less silent: 8 gives 0.5, and 16 or more gives 1.
        soundHook->SetVolume(dragSound.sample, dragSound.handle, length <= 1.0f ? 0.0f : Clamp01(length * 0.0625f));
    }

    // Each Draw closes 20% of the remaining gap: a width going from 0 to 100 takes 20, 36, then
    // 48.8.
    tooltipWidth += (tooltipWidthTarget - tooltipWidth) * 0.2f;
    tooltipFade += (tooltipFadeTarget - tooltipFade) * 0.2f;

    HotSpotColour colour = normalColour;
    if (on) {
        colour = onColour;
        // A spot that is on hides its tooltip unless it toggles, in which case it keeps the
        // tooltip and its [Active] suffix.
        if (!toggleMode) {
            tooltipWidth = tooltipWidthTarget = tooltipFade = tooltipFadeTarget = 0.0f;
        }
    } else if (hovered) {
        colour = hoveredColour;
    } else {
        tooltipWidth = tooltipWidthTarget = tooltipFade = tooltipFadeTarget = 0.0f;
    }

    MaterialClass* material = currentMaterial.Get();
    if (drawing != nullptr && material != nullptr) {
        int32_t imageWidth = 0;
        int32_t imageHeight = 0;
        // Stretch fills the rectangle; otherwise the image is drawn at its texture size, aligned
        // within the rectangle, and skipped when the size cannot be read.
        if (stretch) {
            drawing->DrawSpriteRect(rect.x, rect.y, static_cast<float>(depth), rect.w, rect.h, material, colour.r,
                                    colour.g, colour.b, 255, 0);
        } else if (drawing->MaterialTextureSize(material, &imageWidth, &imageHeight)) {
            const float x = rect.x + AlignOffset(horizontalAlign, rect.w, static_cast<float>(imageWidth));
            const float y = rect.y + AlignOffset(verticalAlign, rect.h, static_cast<float>(imageHeight));
            drawing->DrawSprite(x, y, static_cast<float>(depth), material, colour.r, colour.g, colour.b, 255, 0, -1.0f);
        }
    }
    DrawTooltip();
}

void HotSpot::DrawTooltip()
{
    InputDrawing* drawing = GetInputDrawing();
    if (drawing == nullptr || manager == nullptr || manager->mouse == nullptr) {
        return;
    }
    const char* shown = tooltip[0] != '\0' ? tooltip : text;
    // Shown only while hovered, with tooltipTimer down to 0 and a positive delay on the manager;
    // the tooltip text wins over the label.
    if (shown[0] == '\0' || !hovered || tooltipTimer > 0.0f || manager->tooltipDelay <= 0.0f) {
        return;
    }
    const float size = manager->tooltipTextSize;
    drawing->SetTextColour(255, 255, 255, 255);
    float x = manager->mouse->virtualPosition.x + 5.0f;
    float y = manager->mouse->virtualPosition.y + 5.0f;
    const char* suffix = on ? kActiveSuffix : kInactiveSuffix;
    const float shownWidth = drawing->GetTextWidth(size, 1.0f, shown);
    // Toggle spots add the width of their state suffix, so the box grows to fit it.
    tooltipWidthTarget = shownWidth + (toggleMode ? drawing->GetTextWidth(size, 1.0f, suffix) : 0.0f);
    // Keeps the box inside the 800 by 600 screen by moving it left or up from the cursor.
    if (x + tooltipWidth + 4.0f > 800.0f) {
        x = 800.0f - (tooltipWidth + 4.0f);
    }
    if (y + size + 2.0f > 600.0f) {
        y = 600.0f - (size + 2.0f);
    }
    drawing->SetOverlayDepth(1.0f);
    drawing->DrawRectBlank(x, y, tooltipWidth + 4.0f, size + 2.0f, 0, 0, 0, 255);
    // The text waits until the box is within 3 units of its target width, then fades in through
    // tooltipFade, which Draw zeroes again once the spot is neither hovered nor on.
    if (std::fabs(tooltipWidth - tooltipWidthTarget) <= 3.0f) {
        tooltipFadeTarget = 1.0f;
        const uint8_t grey = static_cast<uint8_t>(Clamp01(tooltipFade) * 255.0f);
        drawing->SetTextColour(grey, grey, grey, 255);
        drawing->DrawText(x + 2.0f, y + 2.0f, size, shown);
        if (toggleMode) {
            drawing->DrawText(x + 2.0f + shownWidth, y + 2.0f, size, suffix);
        }
    }
}
