/*
 * Keeps hot spots as typed children of a node list and drives them from the mouse once a frame.
 * Create and Add both go through Join, which resets a spot and stamps it with the manager's
 * default group and page. Owned spots are killed on Remove, and the others are only unlinked.
 * Update first clears each spot's per-frame flags. It then either carries the single grabbed spot
 * until the left button is released, or walks the enabled spots through UpdateSpot. grabbedSpot is
 * shared state that ReleaseGrab, Remove and UntoggleGroup all respect.
 */
#include "input/hot_spot_manager.h"

#include "foundation/frame_clock.h"
#include "foundation/memory_hooks.h"
#include "input/input_drawing.h"
#include "input/keyboard.h"
#include "input/mouse.h"

namespace {

// Indexes into the mouse's down, pressed and released button arrays.
constexpr int kLeft = 0;
constexpr int kRight = 2;

// Unchecked downcast, used only on nodes already known to have typeId kTypeIdHotSpot.
HotSpot* AsHotSpot(NodeClass* node)
{
    return static_cast<HotSpot*>(node);
}

// Switched off as a radio group does it.
void SwitchOff(HotSpot* spot, float tooltipDelay)
{
    spot->on = 0;
    // Resetting the timer restarts the tooltip delay for the spot that was switched off.
    spot->tooltipTimer = tooltipDelay;
    spot->SetVisualState(kHotSpotNormal);
}

}  // namespace

HotSpotManager::HotSpotManager()
    : tooltipDelay(2.0f), tooltipTextSize(14.0f), grabbedSpot(nullptr), grabOffsetX(0.0f), grabOffsetY(0.0f), count(0),
      defaultGroup(-1), defaultPage(-1), mouse(nullptr), keyboard(nullptr)
{
    typeId = kTypeIdHotSpotManager;
    SetName("Hotspot Control");
}

HotSpotManager::~HotSpotManager()
{
    // Hot spots made elsewhere are their makers' to delete.
    NodeClass* node = firstChild;
    while (node != nullptr) {
        NodeClass* following = node->next;
        // Only unowned spots are detached here, and their manager pointer is cleared. Owned spots
        // stay linked.
        if (node->typeId == kTypeIdHotSpot && !AsHotSpot(node)->owned) {
            AsHotSpot(node)->manager = nullptr;
            Unlink(node);
        }
        node = following;
    }
    grabbedSpot = nullptr;
}

// Set defaultGroup and defaultPage before adding a page's spots, because each joined spot takes
// them. count is incremented here and decremented by Remove.
void HotSpotManager::Join(HotSpot* spot, bool isOwned)
{
    AddChild(spot);
    spot->owned = isOwned ? 1 : 0;
    spot->enabled = 1;
    spot->SetVisualState(kHotSpotNormal);
    spot->on = 0;
    spot->hovered = 0;
    spot->manager = this;
    spot->group = defaultGroup;
    spot->page = defaultPage;
    ++count;
}

HotSpot* HotSpotManager::Create(float x, float y, float w, float h, MaterialClass* material)
{
    HotSpot* spot = NewTracked<HotSpot>("HotSpot", x, y, w, h, material);
    // If the allocation fails, nothing is joined and count is unchanged.
    if (spot == nullptr) {
        return nullptr;
    }
    Join(spot, true);
    return spot;
}

void HotSpotManager::Add(HotSpot* spot)
{
    // A spot already in this manager is ignored, so count is not incremented twice.
    if (spot == nullptr || spot->manager == this) {
        return;
    }
    Join(spot, false);
}

void HotSpotManager::ReleaseGrab(HotSpot* spot)
{
    // Only the current grab is released. Any other spot is left alone.
    if (spot == nullptr || spot != grabbedSpot) {
        return;
    }
    spot->StopSound(kHotSpotDragged);
    spot->grabbed = 0;
    grabbedSpot = nullptr;
}

void HotSpotManager::Remove(HotSpot* spot)
{
    if (spot == nullptr || spot->manager != this) {
        return;
    }
    // The grab is released first, so grabbedSpot never points at a spot that is being killed or
    // unlinked.
    ReleaseGrab(spot);
    spot->manager = nullptr;
    spot->enabled = 0;
    spot->hovered = spot->on = spot->rightClicked = spot->grabbed = spot->dropped = 0;
    spot->SetVisualState(kHotSpotOff);
    if (spot->owned) {
        Kill(spot);
    } else {
        Unlink(spot);
    }
    --count;
}

void HotSpotManager::RemoveAll()
{
    NodeClass* node = firstChild;
    while (node != nullptr) {
        NodeClass* following = node->next;
        // Spots already killed but not yet purged are skipped, so Remove does not decrement count
        // for them again. following is read beforehand because Remove unlinks or kills node.
        if (node->typeId == kTypeIdHotSpot && !node->HasFlag(kNodeDead)) {
            Remove(AsHotSpot(node));
        }
        node = following;
    }
    PurgeDead();
    // count is forced to zero after the purge, whatever the decrements left it at.
    count = 0;
}

void HotSpotManager::DisablePage(int32_t pageNumber)
{
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        // A negative page number applies to every hot spot.
        if (pageNumber < 0 || AsHotSpot(node)->page == pageNumber) {
            AsHotSpot(node)->Disable();
        }
    }
}

void HotSpotManager::EnablePage(int32_t pageNumber)
{
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        if (pageNumber < 0 || AsHotSpot(node)->page == pageNumber) {
            AsHotSpot(node)->Enable();
        }
    }
}

void HotSpotManager::Activate(HotSpot* spot)
{
    if (spot != nullptr && spot->manager == this) {
        spot->Activate();
    }
}

void HotSpotManager::UntoggleGroup(HotSpot* spot)
{
    // A negative group means the spot is in no radio group.
    if (spot == nullptr || spot->group < 0) {
        return;
    }
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        HotSpot* other = AsHotSpot(node);
        if (other != spot && other != grabbedSpot && other->group == spot->group) {
            SwitchOff(other, tooltipDelay);
        }
    }
}

bool HotSpotManager::PointInRect(const HotSpotRect& rect, float x, float y)
{
    // Edges count as inside here, unlike the strict test UpdateSpot uses for the cursor.
    return x >= rect.x && x <= rect.x + rect.w && y >= rect.y && y <= rect.y + rect.h;
}

void HotSpotManager::Update()
{
    if (mouse == nullptr) {
        return;
    }
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        HotSpot* spot = AsHotSpot(node);
        // Non-toggle spots are on only for the frame they are clicked. Toggles keep on across
        // frames.
        if (!spot->toggleMode) {
            spot->on = 0;
        }
        spot->hovered = 0;
        spot->rightClicked = 0;
        spot->dropped = 0;
        // previousRect stops following rect while the spot is grabbed, so it holds the position
        // from before the drag.
        if (!spot->grabbed) {
            spot->previousRect = spot->rect;
        }
    }

    const float cursorX = mouse->virtualPosition.x;
    const float cursorY = mouse->virtualPosition.y;
    // While a spot is grabbed, only that spot is updated, and no other spot hovers or clicks.
    if (grabbedSpot != nullptr) {
        HotSpot* spot = grabbedSpot;
        spot->tooltipTimer = tooltipDelay;
        // A grabbed spot that was disabled or made inert loses the grab without a drop.
        if (!spot->enabled || spot->inert) {
            ReleaseGrab(spot);
            return;
        }
        spot->hovered = 1;
        // Example: a spot grabbed at cursor (110, 60) with its rect at (100, 50) has offsets (10,
        // 10), so a cursor at (200, 90) moves the rect to (190, 80).
        if (spot->freeDrag) {
            spot->MoveFree(cursorX - grabOffsetX, cursorY - grabOffsetY);
        } else {
            spot->MoveTo(cursorX - grabOffsetX, cursorY - grabOffsetY);
        }
        if (!mouse->released[kLeft]) {
            spot->OnDrag();
            return;
        }
        // dropped marks the release for this one frame, because Update clears it again on the next
        // frame.
        spot->dropped = 1;
        spot->grabbed = 0;
        spot->EnterVisualState(kHotSpotOn);
        spot->StopSound(kHotSpotDragged);
        spot->OnDrop();
        grabbedSpot = nullptr;
        return;
    }

    bool done = false;
    // done ends the walk once a spot takes the grab, so later spots are not updated that frame.
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr && !done;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        HotSpot* spot = AsHotSpot(node);
        if (spot->enabled && !spot->inert) {
            UpdateSpot(spot, done);
        }
    }
}

void HotSpotManager::UpdateSpot(HotSpot* spot, bool& done)
{
    if (keyboard != nullptr && keyboard->active) {
        spot->tooltipTimer = tooltipDelay;
    }
    const float cursorX = mouse->virtualPosition.x;
    const float cursorY = mouse->virtualPosition.y;
    const HotSpotRect& rect = spot->rect;
    // Strict comparisons: a cursor exactly on an edge counts as outside.
    const bool inside = rect.x < cursorX && cursorX < rect.x + rect.w && rect.y < cursorY && cursorY < rect.y + rect.h;
    const bool leftHeld = mouse->down[kLeft] != 0;
    // A toggled-on spot shows On. Other spots fall back to Normal only when the left button is up,
    // so a pressed spot keeps its look until release.
    if (!inside) {
        if (spot->on && spot->toggleMode) {
            spot->tooltipTimer = tooltipDelay;
            spot->EnterVisualState(kHotSpotOn);
        } else if (!leftHeld) {
            spot->tooltipTimer = tooltipDelay;
            spot->EnterVisualState(kHotSpotNormal);
        }
        return;
    }

    // Example: with the default 2-second delay and 1/60 s frames, the tooltip timer reaches zero
    // after about 120 frames of hovering with the button up.
    if (leftHeld) {
        spot->tooltipTimer = tooltipDelay;
    } else {
        spot->tooltipTimer -= CurrentFrameTime();
    }
    spot->hovered = 1;
    spot->OnHover();

    // A left press on a draggable spot starts a grab instead of a click. The offsets are measured
    // from the rect's corner.
    if (mouse->pressed[kLeft] && (spot->draggable || spot->freeDrag)) {
        spot->EnterVisualState(kHotSpotDragged);
        grabbedSpot = spot;
        spot->grabbed = 1;
        grabOffsetX = cursorX - rect.x;
        grabOffsetY = cursorY - rect.y;
        spot->OnGrab();
        done = true;
        return;
    }
    if (mouse->pressed[kLeft]) {
        spot->EnterVisualState(kHotSpotOn);
        // A press on a toggle that is on turns it off only when canUntoggle is set. Otherwise it
        // stays on and is activated again. Any spot that ends up on switches off the rest of its
        // group.
        if (spot->on && spot->toggleMode) {
            if (spot->canUntoggle) {
                spot->on = 0;
            }
        } else {
            spot->on = 1;
        }
        if (spot->on) {
            UntoggleGroup(spot);
            spot->OnActivate();
        }
        return;
    }
    if (mouse->pressed[kRight]) {
        spot->rightClicked = 1;
        spot->OnRightClick();
        return;
    }
    // With the left button held, the hover look is not applied and the earlier look stays.
    if (spot->on && spot->toggleMode) {
        spot->EnterVisualState(kHotSpotOnHovered);
    } else if (!leftHeld) {
        spot->EnterVisualState(kHotSpotHovered);
    }
}

void HotSpotManager::Draw()
{
    InputDrawing* drawing = GetInputDrawing();
    if (drawing != nullptr) {
        drawing->SetTextFlags(5);
    }
    for (NodeClass* node = FindChildByType(kTypeIdHotSpot); node != nullptr;
         node = FindChildByType(kTypeIdHotSpot, node)) {
        // Spots are drawn in child order, disabled ones included.
        AsHotSpot(node)->Draw();
    }
}
