/*
 * Keeps a material's texture layers, their texture-stage settings and its bitmap-font grid, and
 * moves that state to and from the GFS archive and the device. SetLayer and ClearLayers keep each
 * layer texture's reference count in step with the slots that hold it, and the Material Manager
 * reads those counts when it frees textures. A font needs its layer-0 image first: SetFontGrid
 * checks the grid against it, BuildGlyphWidths reads and clears marker pixels in its pixel copy,
 * and ReuploadLayers sends the changed pixels to the device texture.
 */
#include "materials/material_class.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "archive/gfs.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/tree_view.h"
#include "materials/material_manager.h"
#include "materials/texture_class.h"
#include "platform/d3dx/d3dx8.h"

namespace {

// Used when every mip level is refilled, each scaled down from the full image; a top-level-only
// upload copies at the same size with no filter.
constexpr DWORD kUploadFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
// The material's own image in its tree-view row, this wide.
constexpr float kTreeSpriteSide = 64.0f;

bool IsRedMarker(const TextureClass* t, int32_t x, int32_t y)
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    t->GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), &r, &g, &b, &a);
    return r == 255 && g == 0 && b == 0;
}

}  // namespace

// The mode indexes the table directly, so its order must follow BlendMode; any value above
// kBlendInvert gives null.
const char* BlendModeName(uint32_t mode)
{
    static const char* const kNames[] = {"No Blend", "Additive", "Alpha", "Subtractive", "Invert"};
    return mode <= kBlendInvert ? kNames[mode] : nullptr;
}

MaterialClass::MaterialClass()
    : blendMode(kBlendNone), fontFlag(0), clampFlag(0), pointFlag(0), markFlag(0), cellWidth(0.0f), cellHeight(0.0f),
      cellWidthU(0.0f), cellHeightV(0.0f), cellsPerRow(0), group(1), material{}, layers{}, stages{}, glyphWidths{}
{
    typeId = kTypeIdMaterial;
    SetName("Material");
    // Every stage starts disabled, with arguments set so that a layer added later modulates its
    // texture with the result of the stage before it.
    for (LayerStage& stage : stages) {
        stage.colourOp = D3DTOP_DISABLE;
        stage.alphaOp = D3DTOP_DISABLE;
        stage.colourArg1 = D3DTA_TEXTURE;
        stage.colourArg2 = D3DTA_CURRENT;
        stage.alphaArg1 = D3DTA_TEXTURE;
        stage.alphaArg2 = D3DTA_CURRENT;
    }
    // Stage 0 has no stage before it, so its second arguments take the diffuse colour instead, and
    // a first layer is tinted by it.
    stages[0].colourArg2 = D3DTA_DIFFUSE;
    stages[0].alphaArg2 = D3DTA_DIFFUSE;
}

MaterialClass::~MaterialClass() = default;

void MaterialClass::OnKill()
{
    ClearLayers();
}

// Only the counts drop and the slots empty; no texture is killed and the stage settings stay.
// Textures left below a count of 1 are removed later by the manager's DeleteGroup.
void MaterialClass::ClearLayers()
{
    for (TextureClass*& layer : layers) {
        if (layer != nullptr) {
            --layer->referenceCount;
            layer = nullptr;
        }
    }
}

// All eight slots are checked, not only the leading ones, and a material without layers counts as
// ready.
bool MaterialClass::IsReady() const
{
    for (const TextureClass* layer : layers) {
        if (layer != nullptr && layer->deviceTexture == nullptr) {
            return false;
        }
    }
    return true;
}

void MaterialClass::SetLayer(int32_t layer, TextureClass* t)
{
    if (layer < 0 || layer >= kMaxLayers || t == nullptr) {
        return;
    }
    if (layers[layer] != nullptr) {
        --layers[layer]->referenceCount;  // the layer lets go of the texture it held
    }
    layers[layer] = t;
    ++t->referenceCount;
    // The colour operation always becomes modulate, but the alpha operation changes only for a
    // texture with alpha, so one without alpha keeps the stage's earlier alpha operation. A
    // texture with alpha also replaces any earlier blend mode, Additive included, with Alpha.
    stages[layer].colourOp = D3DTOP_MODULATE;
    stages[layer].colourArg1 = D3DTA_TEXTURE;
    if (t->hasAlpha != 0) {
        blendMode = kBlendAlpha;
        stages[layer].alphaOp = D3DTOP_MODULATE;
        stages[layer].alphaArg1 = D3DTA_TEXTURE;
    }
}

void MaterialClass::SetLayerColourOp(int32_t layer, uint32_t op, uint32_t, uint32_t arg1)
{
    if (layer < 0 || layer >= kMaxLayers || layers[layer] == nullptr) {
        return;
    }
    stages[layer].colourOp = op;
    stages[layer].colourArg1 = arg1;
}

void MaterialClass::SetLayerAlphaOp(int32_t layer, uint32_t op, uint32_t, uint32_t arg1)
{
    if (layer < 0 || layer >= kMaxLayers || layers[layer] == nullptr) {
        return;
    }
    stages[layer].alphaOp = op;
    stages[layer].alphaArg1 = arg1;
}

// The cell size is stored before any check, so it is kept even when the grid is refused or there
// is no layer 0. Example: a 256 x 128 image with 16 x 16 cells gives 16 cells per row, cellWidthU
// 0.0625 and cellHeightV 0.125; a 300-pixel cell on it gives trunc(0.85) = 0 and is refused.
bool MaterialClass::SetFontGrid(float w, float h)
{
    cellWidth = w;
    cellHeight = h;
    const TextureClass* image = layers[0];
    if (image == nullptr) {
        return false;
    }
    // Cells must be positive and at least one must fit across the image; anything else
    // would divide by zero when a glyph is looked up.
    if (!(w > 0.0f) || !(h > 0.0f) || image->width <= 0 || image->height <= 0 ||
        std::trunc(static_cast<float>(image->width) / w) < 1.0f) {
        LogWarningLine("Font cell %g x %g does not fit %s", static_cast<double>(w), static_cast<double>(h),
                       image->fileName);
        fontFlag = 0;
        return false;
    }
    fontFlag = 1;
    cellsPerRow = static_cast<uint32_t>(std::trunc(static_cast<float>(image->width) / w));
    cellWidthU = w / static_cast<float>(image->width);
    cellHeightV = h / static_cast<float>(image->height);
    BuildGlyphWidths();
    return true;
}

// A pure red pixel at (0, 0) marks the image. Each character c from 32 up then owns cell c - 32,
// counted row by row, and its width is the number of red pixels on the cell's bottom pixel row,
// contiguous or not. Every marker found, (0, 0) included, becomes transparent black, so a second
// call finds no marker and gives every glyph the full cell width.
void MaterialClass::BuildGlyphWidths()
{
    TextureClass* image = layers[0];
    if (fontFlag == 0 || image == nullptr || image->pixels == nullptr || image->width <= 0) {
        return;
    }
    const int32_t fullWidth = static_cast<int32_t>(std::trunc(cellWidth));
    int32_t widths[kGlyphCount];
    uint8_t r = 0, g = 0, b = 0, a = 0;
    image->GetPixel(0, 0, &r, &g, &b, &a);
    if (r == 255 && g == 0 && b == 0 && cellsPerRow > 0) {
        image->SetPixel(0, 0, 0, 0, 0, 0);
        for (int32_t c = 0; c < kGlyphCount; ++c) {
            widths[c] = fullWidth;
            if (c < 32) {
                continue;
            }
            // Example with 16 x 16 cells and 16 per row: 'A' (65) is index 33, column 1, row 2, so
            // left is 16, top is 32 and the scanned row is y = 47.
            const uint32_t index = static_cast<uint32_t>(c - 32);
            const uint32_t column = index % cellsPerRow;
            const uint32_t row = index / cellsPerRow;
            const int32_t left = static_cast<int32_t>(std::trunc(static_cast<float>(column) * cellWidth));
            const int32_t top = static_cast<int32_t>(std::trunc(static_cast<float>(row) * cellHeight));
            const int32_t y = static_cast<int32_t>(std::trunc(cellHeight - 1.0f + static_cast<float>(top)));
            int32_t counted = 0;
            for (int32_t px = 0; static_cast<float>(px) < cellWidth; ++px) {
                if (IsRedMarker(image, left + px, y)) {
                    ++counted;
                    image->SetPixel(static_cast<int16_t>(left + px), static_cast<int16_t>(y), 0, 0, 0, 0);
                }
            }
            widths[c] = counted;
        }
    } else {
        for (int32_t& width : widths) {
            width = fullWidth;
        }
    }
    // Widths are kept in pixels and as a share of the image width for GetGlyphUV: 10 pixels on a
    // 256-wide image gives about 0.039.
    for (int32_t c = 0; c < kGlyphCount; ++c) {
        glyphWidths.pixels[c] = static_cast<uint8_t>(widths[c]);
        glyphWidths.u[c] =
            static_cast<float>(static_cast<int8_t>(glyphWidths.pixels[c])) / static_cast<float>(image->width);
    }
    // The cleared markers exist only in the pixel copy until this call sends them to every mip
    // level.
    ReuploadLayers(this, false);
}

// Control characters and negative values get the whole image. v counts down from 1: with
// cellHeightV 0.125 a glyph in row 2 gets top 0.75 and bottom 0.625. Its right edge adds the
// glyph's own width, not the full cell. Any output pointer may be null.
void MaterialClass::GetGlyphUV(int8_t c, float* uLeft, float* vTop, float* uRight, float* vBottom) const
{
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    if (fontFlag != 0 && cellsPerRow > 0 && c >= 32) {
        const uint32_t index = static_cast<uint32_t>(c - 32);
        const uint32_t column = index % cellsPerRow;
        const uint32_t row = index / cellsPerRow;
        left = static_cast<float>(column) * cellWidthU;
        top = 1.0f - static_cast<float>(row) * cellHeightV;
        right = left + glyphWidths.u[static_cast<uint8_t>(c)];
        bottom = 1.0f - static_cast<float>(row + 1) * cellHeightV;
    }
    if (uLeft != nullptr) {
        *uLeft = left;
    }
    if (vTop != nullptr) {
        *vTop = top;
    }
    if (uRight != nullptr) {
        *uRight = right;
    }
    if (vBottom != nullptr) {
        *vBottom = bottom;
    }
}

void MaterialClass::Apply()
{
    if (g_materialManager != nullptr) {
        g_materialManager->SetMaterial(this);
    }
}

// Walks only the leading layers and passes over any texture that lacks a device texture or a pixel
// copy. Each level is filled from the whole A8R8G8B8 copy, four bytes a pixel, and D3DX scales it
// to that level's size. A surface that cannot be got is passed over; the first failed upload ends
// the walk and its HRESULT is returned.
HRESULT MaterialClass::ReuploadLayers(MaterialClass* m, bool topLevelOnly)
{
    if (m == nullptr) {
        return E_FAIL;
    }
    for (int32_t i = 0; i < kMaxLayers && m->layers[i] != nullptr; ++i) {
        TextureClass* t = m->layers[i];
        if (t->deviceTexture == nullptr || t->pixels == nullptr) {
            continue;
        }
        const DWORD levelCount = topLevelOnly ? 1 : t->deviceTexture->GetLevelCount();
        const RECT source{0, 0, t->width, t->height};
        for (DWORD level = 0; level < levelCount; ++level) {
            IDirect3DSurface8* surface = nullptr;
            if (FAILED(t->deviceTexture->GetSurfaceLevel(level, &surface)) || surface == nullptr) {
                continue;
            }
            const HRESULT result = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, t->pixels, D3DFMT_A8R8G8B8,
                                                             static_cast<UINT>(t->width) * 4u, nullptr, &source,
                                                             topLevelOnly ? D3DX_FILTER_NONE : kUploadFilter, 0);
            surface->Release();
            if (result != D3D_OK) {
                return result;
            }
        }
    }
    return D3D_OK;
}

// Stops at the first empty slot, so a texture placed after a gap is neither counted nor saved.
int32_t MaterialClass::LeadingLayerCount() const
{
    int32_t count = 0;
    while (count < kMaxLayers && layers[count] != nullptr) {
        ++count;
    }
    return count;
}

bool MaterialClass::HoldsTexture(const TextureClass* t) const
{
    for (const TextureClass* layer : layers) {
        if (layer != nullptr && layer == t) {
            return true;
        }
    }
    return false;
}

// One routine both writes and reads, so the order of these calls is the record format and must
// match both ways; the sizes are byte counts. A material with two leading layers writes its fixed
// fields, the 68-byte D3DMATERIAL8, the count 2 and both glyph tables, then for each layer six
// stage words and that layer's texture record.
bool MaterialClass::Serialize()
{
    GFS::Serialize(&pointFlag, 1, 0.0f);
    GFS::Serialize(&clampFlag, 1, 0.0f);
    GFS::Serialize(&fontFlag, 1, 0.0f);
    GFS::Serialize(&cellWidth, 4, 0.0f);
    GFS::Serialize(&cellHeight, 4, 0.0f);
    GFS::Serialize(&cellWidthU, 4, 0.0f);
    GFS::Serialize(&cellHeightV, 4, 0.0f);
    GFS::Serialize(&cellsPerRow, 4, 0.0f);
    GFS::Serialize(&blendMode, 4, 0.0f);
    GFS::Serialize(&group, 4, 0.0f);
    static_assert(sizeof(D3DMATERIAL8) == 68, "the record holds 17 floats");
    GFS::Serialize(&material, sizeof material, 0.0f);
    const bool saving = GFS::IsSaving();
    int32_t layerCount = saving ? LeadingLayerCount() : 0;
    GFS::Serialize(&layerCount, 4, 0.0f);
    // The glyph tables are read before any check, so a loaded font has its widths without
    // BuildGlyphWidths being run.
    GFS::Serialize(glyphWidths.pixels, sizeof glyphWidths.pixels, 0.0f);
    GFS::Serialize(glyphWidths.u, sizeof glyphWidths.u, 0.0f);
    if (!saving) {
        if (fontFlag != 0 && (cellsPerRow == 0 || !(cellWidth > 0.0f) || !(cellHeight > 0.0f))) {
            LogWarningLine("Material record with an unusable font grid: font dropped");
            fontFlag = 0;
        }
        if (layerCount < 0 || layerCount > kMaxLayers) {
            LogWarningLine("Material record with %d layers refused", layerCount);
            return false;
        }
    }
    for (int32_t i = 0; i < layerCount; ++i) {
        LayerStage& stage = stages[i];
        GFS::Serialize(&stage.alphaArg1, 4, 0.0f);
        GFS::Serialize(&stage.alphaArg2, 4, 0.0f);
        GFS::Serialize(&stage.colourArg1, 4, 0.0f);
        GFS::Serialize(&stage.colourArg2, 4, 0.0f);
        GFS::Serialize(&stage.colourOp, 4, 0.0f);
        GFS::Serialize(&stage.alphaOp, 4, 0.0f);
        if (saving) {
            layers[i]->Serialize();
            continue;
        }
        TextureClass* t = NewTracked<TextureClass>("TextureClass");
        if (t == nullptr) {
            LogWarningLine("No memory for a texture of a material record");
            return false;
        }
        if (g_materialManager != nullptr) {
            g_materialManager->AdoptTexture(t);
        }
        layers[i] = t;
        const bool usable = t->Serialize();
        t->SetName(t->fileName);
        // A failed texture read or an archive that is no longer active ends the load; the texture
        // already made stays in its slot.
        if (!usable || !GFS::IsActive()) {
            return false;  // the rest of the record cannot be trusted
        }
    }
    return true;
}

float MaterialClass::DrawTreeRow(float x, float y)
{
    const float next = NodeClass::DrawTreeRow(x, y);
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    if (!HasFlag(kNodeSelected) || canvas == nullptr) {
        return next;
    }
    int32_t layerCount = 0;
    for (const TextureClass* layer : layers) {
        layerCount += layer != nullptr ? 1 : 0;
    }
    // The panel is 70 pixels for the image and the flag lines, plus 15 per layer line: three
    // layers give 115, and the returned y puts the next tree row below the panel. All non-empty
    // slots count here, not only the leading ones.
    const float h = static_cast<float>(layerCount * 15 + 70);
    canvas->SetOverlayDepth(3.0f);
    canvas->DrawRect(x + 21.0f, next + 1.0f, 250.0f, h - 2.0f, 0, 0, 48, 255, false);
    // Square whatever the image's shape, so the panel's text never lies under it.
    canvas->DrawSpriteRect(x + 22.0f, next + 2.0f, 1.0f, kTreeSpriteSide, kTreeSpriteSide, this, 255, 255, 255, 255, 0);
    canvas->SetOverlayDepth(1.0f);
    char text[48];
    canvas->SetTextColour(255, 255, 255, 255);
    canvas->DrawText(x + 90.0f, next + 3.0f, 13.0f, "Layers");
    canvas->SetTextColour(255, 255, 0, 255);
    std::snprintf(text, sizeof text, "%d", layerCount);
    canvas->DrawText(x + 180.0f, next + 3.0f, 13.0f, text);
    canvas->SetTextColour(255, 255, 255, 255);
    float line = next + 3.0f;
    if (fontFlag != 0) {
        line += 15.0f;
        canvas->DrawText(x + 90.0f, line, 13.0f, "Font");
    }
    if (pointFlag != 0) {
        line += 15.0f;
        canvas->DrawText(x + 90.0f, line, 13.0f, "No Bilinear");
    }
    if (const char* name = BlendModeName(blendMode)) {
        line += 15.0f;
        canvas->DrawText(x + 90.0f, line, 13.0f, name);
    }
    canvas->SetTextColour(192, 192, 0, 255);
    float row = next + 70.0f;
    for (const TextureClass* layer : layers) {
        if (layer == nullptr) {
            continue;
        }
        canvas->DrawText(x + 22.0f, row, 13.0f, layer->fileName);
        std::snprintf(text, sizeof text, "%dx%d", layer->width, layer->height);
        canvas->DrawText(x + 180.0f, row, 13.0f, text);
        row += 15.0f;
    }
    return next + h;
}
