#pragma once
// MaterialClass: what the engine draws with. Up to eight texture layers with their stage
// operations, a D3DMATERIAL8, a blend mode, addressing and filtering flags, and for bitmap
// fonts a grid of glyph cells with per-character widths. Materials are children of the
// Material Manager, which applies them to the device (MaterialManager::SetMaterial).
#include <cstdint>

#include "foundation/node_class.h"
#include "platform/d3d8/d3d8.h"

class TextureClass;

enum BlendMode : uint32_t {
    kBlendNone = 0,
    kBlendAdditive = 1,
    kBlendAlpha = 2,
    kBlendSubtractive = 3,  // drawn exactly like Additive
    kBlendInvert = 4,
};

// The name the debug row shows; null for a value outside 0..4.
const char* BlendModeName(uint32_t mode);

constexpr int32_t kMaxLayers = 8;
constexpr int32_t kGlyphCount = 128;

struct LayerStage {
    uint32_t colourOp;
    uint32_t alphaOp;
    uint32_t colourArg1;
    uint32_t colourArg2;
    uint32_t alphaArg1;
    uint32_t alphaArg2;
};

struct GlyphWidths {
    uint8_t pixels[kGlyphCount];
    float u[kGlyphCount];  // pixel width / layer-0 image width
};

class MaterialClass : public NodeClass {
public:
    MaterialClass();
    ~MaterialClass() override;

    // Drops the layer references (each layer texture's count - 1) and empties the layers.
    void OnKill() override;
    void ClearLayers();

    // Every non-empty layer's texture has its device texture.
    bool IsReady() const;
    // Layer 0..7 becomes t (its count + 1), modulated; a texture with alpha makes the
    // material Alpha-blended. Other layers or a null t change nothing.
    void SetLayer(int32_t layer, TextureClass* t);
    // The stage's colour (alpha) operation and argument 1, for a layer that has a texture.
    // The middle argument is not used.
    void SetLayerColourOp(int32_t layer, uint32_t op, uint32_t unused, uint32_t arg1);
    void SetLayerAlphaOp(int32_t layer, uint32_t op, uint32_t unused, uint32_t arg1);

    // The font grid of w x h pixel cells on the layer-0 image. Without a layer-0 texture
    // only the cell size is stored. A grid that does not fit (w or h not above 0, or no
    // whole cell across the image) is refused with a log line and makes no font. With a
    // font, the glyph widths are built. True when the material is a font afterwards.
    bool SetFontGrid(float w, float h);
    // Glyph widths from the red marker pixels of the layer-0 image (cleared afterwards).
    void BuildGlyphWidths();
    // The texture rectangle of character c; (0, 0, 1, 1) for characters without a cell.
    void GetGlyphUV(int8_t c, float* uLeft, float* vTop, float* uRight, float* vBottom) const;

    // SetMaterial(this) on the Material Manager.
    void Apply();
    // Loads every layer texture's pixels again into its device texture; E_FAIL for null m.
    static HRESULT ReuploadLayers(MaterialClass* m, bool topLevelOnly);

    // The material record with its layer texture records through the open GFS archive.
    // A loaded record that cannot be used (a layer count outside 0..8) is refused with a
    // log line: false, and the material keeps no layers from it.
    bool Serialize();

    // Number of leading non-empty layers (what drawing, saving and re-uploading use).
    int32_t LeadingLayerCount() const;
    // Layer i holds t (i in 0..7).
    bool HoldsTexture(const TextureClass* t) const;

    float DrawTreeRow(float x, float y) override;

    // Fields, in order.
    uint32_t blendMode;  // BlendMode
    uint8_t fontFlag;
    uint8_t clampFlag;
    uint8_t pointFlag;
    uint8_t markFlag;
    float cellWidth;
    float cellHeight;
    float cellWidthU;
    float cellHeightV;
    uint32_t cellsPerRow;
    uint32_t group;
    D3DMATERIAL8 material;
    TextureClass* layers[kMaxLayers];
    LayerStage stages[kMaxLayers];
    GlyphWidths glyphWidths;
};
