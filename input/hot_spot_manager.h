#pragma once
// HotSpotManager (the "Hotspot Control"): owns the hot spots, updates them once a frame from
// the mouse and draws them.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "input/hot_spot.h"

class KeyboardClass;
class MouseClass;

class HotSpotManager : public NodeListClass {
public:
    HotSpotManager();
    ~HotSpotManager() override;

    HotSpot* Create(float x, float y, float w, float h, MaterialClass* material);
    // Takes a hot spot made elsewhere; it stays its maker's (Remove only unlinks it).
    void Add(HotSpot* spot);
    void Remove(HotSpot* spot);
    void RemoveAll();
    void DisablePage(int32_t page);
    void EnablePage(int32_t page);
    void Activate(HotSpot* spot);
    void UntoggleGroup(HotSpot* spot);
    // Ends the grab of spot (when it is the grabbed one) and stops its drag sound.
    void ReleaseGrab(HotSpot* spot);
    static bool PointInRect(const HotSpotRect& rect, float x, float y);
    void Update();
    void Draw();

    float tooltipDelay;
    float tooltipTextSize;
    HotSpot* grabbedSpot;
    float grabOffsetX;
    float grabOffsetY;
    int32_t count;
    int32_t defaultGroup;
    int32_t defaultPage;
    // The devices the hot spots react to (the Input Manager's).
    MouseClass* mouse;
    KeyboardClass* keyboard;

private:
    void Join(HotSpot* spot, bool isOwned);
    void UpdateSpot(HotSpot* spot, bool& done);
};
