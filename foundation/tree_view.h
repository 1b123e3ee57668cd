#pragma once
// The debug tree view of the node tree draws through the Scene Manager and reads the Mouse,
// both above the foundation. The engine installs a canvas while it exists; without one a
// node's DrawTreeRow returns y and does nothing else.
#include <cstdint>

class MaterialClass;

class TreeViewCanvas {
public:
    virtual ~TreeViewCanvas() = default;
    // Mouse (800 x 600 virtual screen, inclusive edges).
    virtual bool MouseInRect(float x, float y, float w, float h) = 0;
    // The mouse's first button was double-clicked this frame.
    virtual bool MouseDoubleClicked() = 0;
    // Scene Manager 2D drawing.
    virtual void SetOverlayDepth(float depth) = 0;
    virtual void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          bool additive) = 0;
    virtual void SetTextFlags(int32_t flags) = 0;
    virtual void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void DrawText(float x, float y, float size, const char* text) = 0;
    // The Scene Manager's sprite: the material's image with its top-left corner at (x, y),
    // stretched to w x h whatever the image's shape.
    virtual void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material, uint8_t r,
                                uint8_t g, uint8_t b, uint8_t a, int32_t uvMode) = 0;
};

void SetTreeViewCanvas(TreeViewCanvas* canvas);
TreeViewCanvas* GetTreeViewCanvas();

// Row geometry.
constexpr float kTreeRowHeight = 20.0f;
constexpr float kTreeRowWidth = 250.0f;
constexpr float kTreeIndent = 20.0f;
