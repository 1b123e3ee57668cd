#pragma once
// The canvas the node tree view draws its rows on: the Input Manager's mouse for the hit
// tests and the installed 2D overlay for the drawing.
#include "foundation/tree_view.h"

class InputTreeCanvas : public TreeViewCanvas {
public:
    bool MouseInRect(float x, float y, float w, float h) override;
    bool MouseDoubleClicked() override;
    void SetOverlayDepth(float depth) override;
    void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                  bool additive) override;
    void SetTextFlags(int32_t flags) override;
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void DrawText(float x, float y, float size, const char* text) override;
    void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t uvMode) override;
};
