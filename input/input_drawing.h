#pragma once
// What the input classes draw and look up: the 2D overlay of the Scene Manager and material
// lookups of the Material Manager, behind one interface so that the program installs the real
// one and tests their own; without one nothing is drawn, no material is found and every text
// measures 0.
#include <cstdint>

class MaterialClass;

class InputDrawing {
public:
    virtual ~InputDrawing() = default;

    // Scene Manager 2D overlay (800 x 600 virtual screen).
    virtual void SetOverlayDepth(float depth) = 0;
    virtual void SetTextFlags(int32_t flags) = 0;
    virtual void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    // The text as it stands (never a format).
    virtual void DrawText(float x, float y, float size, const char* text) = 0;
    // Width of text at size and scale, spaces counted; 0 without a font.
    virtual float GetTextWidth(float size, float scale, const char* text) = 0;
    // width < 0: the image at its own size.
    virtual void DrawSprite(float x, float y, float depth, MaterialClass* material, uint8_t r, uint8_t g, uint8_t b,
                            uint8_t a, int32_t uvMode, float width) = 0;
    virtual void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material, uint8_t r,
                                uint8_t g, uint8_t b, uint8_t a, int32_t uvMode) = 0;
    virtual void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          bool additive) = 0;
    virtual void DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;

    // Material Manager. Lookups load nothing.
    virtual MaterialClass* FindMaterial(const char* name) = 0;
    // Finds or loads (glow flag, colour key 1, no mips).
    virtual MaterialClass* GetMaterial(const char* name, bool glow) = 0;
    // Whether material is one of the manager's live materials now. Only the address is
    // compared: a material that went may not be read.
    virtual bool IsLiveMaterial(const MaterialClass* material) = 0;
    // The name FindMaterial knows a live material by (its first texture's file name); null
    // when it has none.
    virtual const char* MaterialName(const MaterialClass* material) = 0;
    // The size of a live material's first texture; false when it has none.
    virtual bool MaterialTextureSize(const MaterialClass* material, int32_t* width, int32_t* height) = 0;
};

// The installed implementation, or null.
void SetInputDrawing(InputDrawing* drawing);
InputDrawing* GetInputDrawing();
