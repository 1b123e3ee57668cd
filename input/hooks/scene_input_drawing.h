/*
 * Declares the InputDrawing that InstallInputHooks installs, which forwards text, sprite and
 * rectangle drawing, material lookup by name, and the material checks to the engine's Scene
 * Manager and Material Manager. It keeps no state of its own.
 */
#pragma once
// InputDrawing on the engine's Scene Manager and Material Manager (through their globals, so
// it does nothing while they do not exist).
#include "input/input_drawing.h"

// One instance is defined at file scope in install_input_hooks.cpp.
class SceneInputDrawing : public InputDrawing {
public:
    void SetOverlayDepth(float depth) override;
    void SetTextFlags(int32_t flags) override;
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void DrawText(float x, float y, float size, const char* text) override;
    float GetTextWidth(float size, float scale, const char* text) override;
    void DrawSprite(float x, float y, float depth, MaterialClass* material, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                    int32_t uvMode, float width) override;
    void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t uvMode) override;
    void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                  bool additive) override;
    void DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    MaterialClass* FindMaterial(const char* name) override;
    MaterialClass* GetMaterial(const char* name, bool glow) override;
    // True for the two blank materials and for any material child of the manager; MaterialName and
    // MaterialTextureSize test this first.
    bool IsLiveMaterial(const MaterialClass* material) override;
    const char* MaterialName(const MaterialClass* material) override;
    bool MaterialTextureSize(const MaterialClass* material, int32_t* width, int32_t* height) override;
};
