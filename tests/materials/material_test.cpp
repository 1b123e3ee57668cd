// How a material sets the device, its one-entry cache, layers and reference counts, the
// bitmap-font glyph data, and its row in the tree view.
#include <string>
#include <vector>

#include "foundation/tree_view.h"
#include "materials_fixture.h"

namespace materials_test {
namespace {

// Each test here starts with a device on the engine, because Apply and the font code read and
// write device state; SetUp only adds GiveDevice after the base fixture's setup.
class MaterialTest : public MaterialsFixture {
protected:
    void SetUp() override
    {
        MaterialsFixture::SetUp();
        GiveDevice();
    }

    // Makes a 4 x 4 texture of colour 200, 100, 50 with alpha a. A failed creation is recorded by
    // EXPECT_NE, but the pointer is still returned to the caller.
    TextureClass* Solid(const char* name, uint8_t a = 255)
    {
        TextureClass* t = manager_->CreateSolidTexture(4, 4, name, 200, 100, 50, a);
        EXPECT_NE(t, nullptr);
        return t;
    }
};

TEST_F(MaterialTest, EachBlendModeSetsItsDeviceStates)
{
    // One row per blend mode, giving the render states Apply must leave behind. The last row uses
    // 7, which is none of the named modes, and expects the ONE and ZERO factors with lighting and
    // z-write on, yet with blending and alpha test enabled.
    struct Case {
        uint32_t mode;
        DWORD lighting, source, dest, zWrite, blending;
    };
    const Case cases[] = {
        {kBlendNone, 1, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0},
        {kBlendAdditive, 0, D3DBLEND_ONE, D3DBLEND_ONE, 0, 1},
        {kBlendAlpha, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1},
        {kBlendSubtractive, 0, D3DBLEND_ONE, D3DBLEND_ONE, 0, 1},
        {kBlendInvert, 0, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0, 1},
        {7, 1, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case uses a new material because applying the material that is already current
        // skips the device, as a later test shows, so reusing one would test nothing after the
        // first case.
        MaterialClass* m = manager_->CreateMaterial(nullptr);
        m->blendMode = c.mode;
        // Settings the material must overwrite.
        Device()->SetRenderState(D3DRS_ALPHAREF, 99);
        Device()->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        m->Apply();
        EXPECT_EQ(manager_->currentMaterial, m);
        EXPECT_EQ(RenderState(D3DRS_LIGHTING), c.lighting);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.source);
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.dest);
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), c.zWrite);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), c.blending);
        EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), c.blending);
        // Blending modes write an alpha reference of 0 and the GREATER test. The other modes leave
        // the 99 and ALWAYS that were put there before Apply.
        EXPECT_EQ(RenderState(D3DRS_ALPHAREF), c.blending ? 0u : 99u);
        EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), c.blending ? DWORD{D3DCMP_GREATER} : DWORD{D3DCMP_ALWAYS});
        // A fresh material leaves specular off; the shiny one below turns it on with a power of 8.
        EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), 0u);
        // A layerless material draws untextured.
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    }
    // A nonzero power enables specular, and the whole D3DMATERIAL8 reaches the device: reading it
    // back gives the diffuse green of 0.25 and the power.
    MaterialClass* shiny = manager_->CreateMaterial(nullptr);
    shiny->material.Power = 8.0f;
    shiny->material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    shiny->Apply();
    EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), 1u);
    D3DMATERIAL8 set{};
    Device()->GetMaterial(&set);
    EXPECT_EQ(set.Diffuse.g, 0.25f);
    EXPECT_EQ(set.Power, 8.0f);
}

TEST_F(MaterialTest, LayersSetTheirStagesAndTheNextStageIsDisabled)
{
    // Layer 0 is opaque and b has alpha 100; the check after SetLayer shows that adding b switches
    // the material to alpha blending.
    TextureClass* a = Solid("a");
    TextureClass* b = Solid("b", 100);
    MaterialClass* m = manager_->CreateMaterial(a);
    m->SetLayer(1, b);
    EXPECT_EQ(m->blendMode, uint32_t{kBlendAlpha});
    // The clamp and point flags reach every layer's stage: the table checks U and the min filter
    // on stage 0, and V and the mag filter on stage 1.
    m->clampFlag = 1;
    m->pointFlag = 1;
    // Stage 2 is set to MODULATE first, so its DISABLE in the table proves Apply turns off the
    // stage after the last layer.
    Device()->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m->Apply();
    EXPECT_EQ(BoundTexture(0), a->deviceTexture);
    EXPECT_EQ(BoundTexture(1), b->deviceTexture);
    // Stage 0 takes colour argument 2 from DIFFUSE, while layer 1 takes colour argument 2 and both
    // alpha arguments from CURRENT, so it chains onto stage 0's result.
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } expected[] = {
        {0, D3DTSS_TEXCOORDINDEX, 0},
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_ALPHAOP, D3DTOP_DISABLE},  // layer 0 has no alpha
        {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {1, D3DTSS_TEXCOORDINDEX, 1},
        {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {1, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
        {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
        {1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
        {0, D3DTSS_MINFILTER, D3DTEXF_POINT},
        {1, D3DTSS_MAGFILTER, D3DTEXF_POINT},
        {2, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << "stage " << e.stage << " state " << e.type);
        EXPECT_EQ(StageState(e.stage, e.type), e.value);
    }

    // Wrap and linear filtering otherwise; all eight layers leave no stage disabled.
    MaterialClass* full = manager_->CreateMaterial(nullptr);
    // Material m already holds one reference to a, and each SetLayer call adds another, even for
    // the same texture repeated, giving 1 + 8.
    for (int32_t i = 0; i < kMaxLayers; ++i) {
        full->SetLayer(i, a);
    }
    EXPECT_EQ(a->referenceCount, 1 + 8);
    // Stage 7's coordinate index is preset to 5, so the last check can tell whether Apply writes
    // it.
    Device()->SetTextureStageState(7, D3DTSS_TEXCOORDINDEX, 5);
    full->Apply();
    EXPECT_EQ(StageState(7, D3DTSS_COLOROP), DWORD{D3DTOP_MODULATE});
    EXPECT_EQ(StageState(7, D3DTSS_ADDRESSU), DWORD{D3DTADDRESS_WRAP});
    EXPECT_EQ(StageState(7, D3DTSS_MINFILTER), DWORD{D3DTEXF_LINEAR});
    EXPECT_EQ(StageState(7, D3DTSS_TEXCOORDINDEX), 5u);  // set for stages 0 and 1 only
}

TEST_F(MaterialTest, TheSameMaterialTwiceTouchesTheDeviceOnce)
{
    // The first Apply writes the device state and makes m current.
    MaterialClass* m = manager_->CreateMaterial(Solid("a"));
    m->Apply();
    // Lighting is changed behind the manager's back. The second Apply of the current material
    // returns without touching the device, so the 7 survives.
    Device()->SetRenderState(D3DRS_LIGHTING, 7);
    m->Apply();
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 7u);

    // Setting no material clears the cache and disables stage 0's colour and alpha operations, so
    // later draws are untextured.
    manager_->SetMaterial(nullptr);
    EXPECT_EQ(manager_->currentMaterial, nullptr);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    // With nothing current, a second SetMaterial(nullptr) is skipped as well, so the MODULATE put
    // on stage 0 stays.
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    manager_->SetMaterial(nullptr);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_MODULATE});

    // The call that forgets the cache makes the next apply set everything again.
    m->Apply();
    Device()->SetRenderState(D3DRS_LIGHTING, 7);
    manager_->ForgetCurrentMaterial();
    m->Apply();
    // The 7 is gone, which shows the whole state was written again once the cache was forgotten.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
}

TEST_F(MaterialTest, ALayerWithoutDeviceTextureLeavesItsStageAlone)
{
    TextureClass* a = Solid("a");
    TextureClass* b = Solid("b");
    TextureClass* other = Solid("other");
    MaterialClass* m = manager_->CreateMaterial(a);
    m->SetLayer(1, b);
    // b keeps its place in layer 1 but loses its device texture.
    b->ReleaseDeviceTexture();
    // Stage 1 gets another texture and ADD first. Both survive Apply, so the layer without a
    // device texture skips its stage. Stage 2 is still disabled, so where the stages end follows
    // the layers, not the device textures.
    Device()->SetTexture(1, other->deviceTexture);
    Device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m->Apply();
    EXPECT_EQ(BoundTexture(1), other->deviceTexture);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_ADD});
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    // IsReady reports false here because layer 1 has no device texture.
    EXPECT_FALSE(m->IsReady());
}

TEST_F(MaterialTest, KilledOrReleasedMaterialsAreForgottenAsCurrent)
{
    // MakeBlank returns the built-in blank material, and applying it makes it current.
    MaterialClass* blank = manager_->MakeBlank();
    ASSERT_NE(blank, nullptr);
    blank->Apply();
    ASSERT_EQ(manager_->currentMaterial, blank);
    // Making the built-ins again kills the current one: the cache must not point at it.
    MaterialClass* fresh = manager_->MakeBlank();
    EXPECT_EQ(manager_->currentMaterial, nullptr);
    fresh->Apply();
    EXPECT_EQ(manager_->currentMaterial, fresh);

    // Deleting the current material clears the cache as well; its texture "a" lives on and is
    // found by name below.
    MaterialClass* m = manager_->CreateMaterial(Solid("a"));
    m->Apply();
    manager_->DeleteMaterial(m, 0);
    EXPECT_EQ(manager_->currentMaterial, nullptr);

    MaterialClass* n = manager_->CreateMaterial(manager_->FindTexture("a"));
    n->Apply();
    // Releasing device textures forgets the current material and reaches the built-ins' layers
    // too; restoring recreates both. Because the cache was cleared, n's next Apply binds the
    // restored texture instead of being skipped.
    manager_->ReleaseDeviceTextures();
    EXPECT_EQ(manager_->currentMaterial, nullptr);
    EXPECT_EQ(manager_->FindTexture("a")->deviceTexture, nullptr);
    EXPECT_EQ(manager_->BLANK->layers[0]->deviceTexture, nullptr);
    manager_->RestoreDeviceTextures();
    EXPECT_NE(manager_->FindTexture("a")->deviceTexture, nullptr);
    EXPECT_NE(manager_->BLANK->layers[0]->deviceTexture, nullptr);
    n->Apply();
    EXPECT_EQ(BoundTexture(0), manager_->FindTexture("a")->deviceTexture);
}

TEST_F(MaterialTest, LayerSettersIgnoreWhatTheyCannotHold)
{
    TextureClass* a = Solid("a");
    MaterialClass* m = manager_->CreateMaterial(nullptr);
    // Index -1, index 8 and a null texture are ignored and take no reference, so the count stays 0
    // and there are no leading layers.
    m->SetLayer(-1, a);
    m->SetLayer(8, a);
    m->SetLayer(0, nullptr);
    EXPECT_EQ(a->referenceCount, 0);
    EXPECT_EQ(m->LeadingLayerCount(), 0);
    m->SetLayerColourOp(0, D3DTOP_ADD, 0, D3DTA_DIFFUSE);  // empty layer: nothing
    EXPECT_EQ(m->stages[0].colourOp, uint32_t{D3DTOP_DISABLE});
    m->SetLayer(0, a);
    // Once layer 0 holds a, the setters store the operation and the first argument. Colour
    // argument 2 keeps DIFFUSE, as on stage 0 in the layer test.
    m->SetLayerColourOp(0, D3DTOP_ADD, 0, D3DTA_DIFFUSE);
    m->SetLayerAlphaOp(0, D3DTOP_SELECTARG1, 0, D3DTA_CURRENT);
    EXPECT_EQ(m->stages[0].colourOp, uint32_t{D3DTOP_ADD});
    EXPECT_EQ(m->stages[0].colourArg1, uint32_t{D3DTA_DIFFUSE});
    EXPECT_EQ(m->stages[0].alphaOp, uint32_t{D3DTOP_SELECTARG1});
    EXPECT_EQ(m->stages[0].alphaArg1, uint32_t{D3DTA_CURRENT});
    EXPECT_EQ(m->stages[0].colourArg2, uint32_t{D3DTA_DIFFUSE});
    // ClearLayers gives back the reference that layer 0 held.
    m->ClearLayers();
    EXPECT_EQ(a->referenceCount, 0);
    // ReuploadLayers with no material returns E_FAIL.
    EXPECT_EQ(MaterialClass::ReuploadLayers(nullptr, true), E_FAIL);
}

// A 32 x 16 font image of 8 x 8 cells (4 a row), black, with red width markers.
TextureClass* MarkerFont(MaterialManager* manager)
{
    // The image is 4 cells across and 2 down, and a glyph's index is its character minus 32. So '
    // ' is cell 0, '!' is cell 1, '"' is cell 2, and '$' (index 4) is the first cell of the second
    // row.
    TextureClass* t = manager->CreateSolidTexture(32, 16, "font.tga", 0, 0, 0, 255);
    t->SetPixel(0, 0, 255, 0, 0, 255);  // "has markers"
    // Each marker run lies on image row 7 for the first row of cells and row 15 for the second,
    // starting at its cell's left edge; its length is the glyph width.
    for (int16_t x = 0; x < 5; ++x) {
        t->SetPixel(x, 7, 255, 0, 0, 255);  // ' ': 5
    }
    for (int16_t x = 8; x < 11; ++x) {
        t->SetPixel(x, 7, 255, 0, 0, 128);  // '!': 3 (alpha not tested)
    }
    for (int16_t x = 0; x < 2; ++x) {
        t->SetPixel(x, 15, 255, 0, 0, 255);  // '$': 2, second row
    }
    // Once the corner flag marks the font, a glyph with no pure-red run gets width 0, not the
    // whole cell.
    t->SetPixel(17, 7, 255, 1, 0, 255);  // '"': not pure red
    return t;
}

TEST_F(MaterialTest, GlyphWidthsComeFromRedMarkersWhichAreThenCleared)
{
    TextureClass* t = MarkerFont(manager_);
    MaterialClass* m = manager_->CreateMaterial(t);
    // The 32-pixel width over 8-pixel cells gives 4 cells per row.
    ASSERT_TRUE(m->SetFontGrid(8.0f, 8.0f));
    EXPECT_EQ(m->cellsPerRow, 4u);
    EXPECT_EQ(m->glyphWidths.pixels[' '], 5);
    EXPECT_EQ(m->glyphWidths.pixels['!'], 3);
    EXPECT_EQ(m->glyphWidths.pixels['"'], 0);
    EXPECT_EQ(m->glyphWidths.pixels['$'], 2);
    EXPECT_EQ(m->glyphWidths.pixels[10], 8);  // below 32: the whole cell
    // The texture-space width is the pixel width over the texture width: 3 / 32 for '!'.
    EXPECT_FLOAT_EQ(m->glyphWidths.u['!'], 3.0f / 32.0f);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // After the scan, red and alpha are zeroed both at the corner flag and inside the marker runs,
    // so the markers never show when drawn.
    t->GetPixel(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r + a, 0);
    t->GetPixel(9, 7, &r, &g, &b, &a);
    EXPECT_EQ(r + a, 0);
    // The device texture no longer shows the markers.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->deviceTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // SetPixel's y 0 is the bottom row of the locked surface, row 15 of 16, so the corner marker
    // is read from there.
    const DWORD* topRow = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 15 * locked.Pitch);
    EXPECT_EQ(topRow[0] & 0x00FFFFFFu, 0u);  // no alpha channel in this format
    t->deviceTexture->UnlockRect(0);

    // Without the top-left marker every glyph is the whole cell.
    TextureClass* plain = manager_->CreateSolidTexture(32, 16, "plain.tga", 0, 0, 0, 255);
    MaterialClass* p = manager_->CreateMaterial(plain);
    // A fractional cell width of 8.5 still gives whole-pixel glyph widths of 8 when there are no
    // markers.
    ASSERT_TRUE(p->SetFontGrid(8.5f, 8.0f));
    EXPECT_EQ(p->glyphWidths.pixels['A'], 8);
    EXPECT_EQ(p->glyphWidths.pixels[' '], 8);
}

TEST_F(MaterialTest, GlyphRectanglesRunUpwardFromTheTop)
{
    TextureClass* t = manager_->CreateSolidTexture(256, 256, "font256", 0, 0, 0, 255);
    MaterialClass* m = manager_->CreateMaterial(t);
    // 256 / 16 gives 16 cells per row and cells of 16 / 256 = 0.0625 in both u and v.
    ASSERT_TRUE(m->SetFontGrid(16.0f, 16.0f));
    EXPECT_EQ(m->cellsPerRow, 16u);
    EXPECT_FLOAT_EQ(m->cellWidthU, 0.0625f);
    EXPECT_FLOAT_EQ(m->cellHeightV, 0.0625f);
    float l, top, r, bottom;
    // v runs down from 1 at the top of the image, so cell row 0 spans v 1 to 0.9375.
    m->GetGlyphUV(' ', &l, &top, &r, &bottom);
    EXPECT_FLOAT_EQ(l, 0.0f);
    EXPECT_FLOAT_EQ(top, 1.0f);
    EXPECT_FLOAT_EQ(r, 0.0625f);
    EXPECT_FLOAT_EQ(bottom, 1.0f - 0.0625f);
    m->GetGlyphUV('A', &l, &top, &r, &bottom);  // index 33: column 1, row 2
    EXPECT_FLOAT_EQ(l, 0.0625f);
    EXPECT_FLOAT_EQ(top, 1.0f - 2 * 0.0625f);
    EXPECT_FLOAT_EQ(bottom, 1.0f - 3 * 0.0625f);
    // Characters below 32 and negative signed bytes (0xA3 and -1) are outside the glyph table.
    // They get a rectangle whose left and top sum to 0 and whose right and bottom sum to 2, as
    // corners 0, 0, 1, 1 would.
    for (int8_t c : {int8_t{31}, static_cast<int8_t>(0xA3), int8_t{-1}}) {
        m->GetGlyphUV(c, &l, &top, &r, &bottom);
        EXPECT_EQ(l + top, 0.0f);
        EXPECT_EQ(r + bottom, 2.0f);
    }
}

TEST_F(MaterialTest, FontGridsThatCannotWorkMakeNoFont)
{
    struct Case {
        float w, h;
    };
    // Zero or negative sizes and widths wider than the 256-pixel texture are refused; 257 is one
    // past that width.
    const Case cases[] = {{0.0f, 8.0f}, {-4.0f, 8.0f}, {8.0f, 0.0f}, {300.0f, 8.0f}, {257.0f, 16.0f}};
    // The texture is red all over, so a marker scan would take its corner for the flag; the check
    // after the loop shows no scan ran.
    TextureClass* t = manager_->CreateSolidTexture(256, 256, "font256", 255, 0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        MaterialClass* m = manager_->CreateMaterial(t);
        EXPECT_FALSE(m->SetFontGrid(c.w, c.h));
        EXPECT_EQ(m->fontFlag, 0);
        float l, top, r, bottom;
        m->GetGlyphUV('A', &l, &top, &r, &bottom);
        // After a refused grid, GetGlyphUV spans the whole texture width, and each refusal logs
        // the texture's name.
        EXPECT_EQ(r - l, 1.0f);
        EXPECT_TRUE(LogHas("does not fit font256"));
    }
    // The red top-left pixel was not taken for a marker.
    uint8_t red = 0;
    t->GetPixel(0, 0, &red, nullptr, nullptr, nullptr);
    EXPECT_EQ(red, 255);
    // A cell size before any texture is kept; no font.
    MaterialClass* early = manager_->CreateMaterial(nullptr);
    // Without a texture, the cell size is stored but SetFontGrid returns false and the font flag
    // stays clear.
    EXPECT_FALSE(early->SetFontGrid(16.0f, 12.0f));
    EXPECT_EQ(early->cellWidth, 16.0f);
    EXPECT_EQ(early->cellHeight, 12.0f);
    EXPECT_EQ(early->fontFlag, 0);
}

// A canvas that keeps the panel's drawing (rectangles, sprites, depths) and no mouse.
class PanelCanvas : public TreeViewCanvas {
public:
    // Construction registers this canvas with the tree view and destruction removes it, so the
    // canvas must outlive every DrawTreeRow call made while it is set.
    PanelCanvas() { SetTreeViewCanvas(this); }
    ~PanelCanvas() override { SetTreeViewCanvas(nullptr); }
    // The mouse never hits a rectangle and never double-clicks, so drawing triggers no
    // interaction.
    bool MouseInRect(float, float, float, float) override { return false; }
    bool MouseDoubleClicked() override { return false; }
    void SetOverlayDepth(float depth) override { calls.push_back("depth " + Num(depth)); }
    void DrawRect(float x, float y, float w, float h, uint8_t, uint8_t, uint8_t, uint8_t, bool) override
    {
        calls.push_back("rect " + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h));
    }
    void SetTextFlags(int32_t) override {}
    void SetTextColour(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void DrawText(float, float, float, const char*) override {}
    void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* m, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t uvMode) override
    {
        calls.push_back("sprite " + Num(x) + "," + Num(y) + " depth " + Num(depth) + " " + Num(w) + "x" + Num(h) + " " +
                        Num(r) + "/" + Num(g) + "/" + Num(b) + "/" + Num(a) + " mode " + Num(uvMode));
        sprites.push_back(m);
    }
    // Values are truncated toward zero as int, so the recorded strings compare exactly; 31.9 would
    // read as 31.
    static std::string Num(double v) { return std::to_string(static_cast<int>(v)); }

    std::vector<std::string> calls;
    std::vector<MaterialClass*> sprites;
};

TEST_F(MaterialTest, ASelectedRowShowsTheMaterialsOwnSpriteOnItsPanel)
{
    // A wide image still shows as a square: its height is not taken from its shape.
    MaterialClass* m = manager_->CreateMaterial(manager_->CreateSolidTexture(64, 16, "row.tga", 200, 100, 50, 255));
    m->SetLayer(1, Solid("second.tga"));
    PanelCanvas canvas;
    // The unselected row draws no sprite, and its return value plain is also where the panel
    // begins once the node is selected.
    const float plain = m->DrawTreeRow(10.0f, 40.0f);
    EXPECT_TRUE(canvas.sprites.empty());
    canvas.calls.clear();
    m->SetFlag(kNodeSelected, true);
    // Two layers: 15 * 2 + 70 units below the plain row.
    EXPECT_FLOAT_EQ(m->DrawTreeRow(10.0f, 40.0f), plain + 100.0f);
    // The panel begins where the node's own row has been drawn.
    std::vector<std::string> panel;
    bool inPanel = false;
    // The calls from the first "depth 3" onward belong to the panel; the row's own drawing before
    // it is dropped.
    for (const std::string& call : canvas.calls) {
        inPanel = inPanel || call == "depth 3";
        if (inPanel) {
            panel.push_back(call);
        }
    }
    // The panel rectangle starts at plain + 1 and the sprite at plain + 2. The 250 x 98 rectangle
    // frames a white 64 x 64 sprite at depth 1 with mode 0, and the panel ends by setting depth 1.
    const std::string spriteY = std::to_string(static_cast<int>(plain) + 2);
    EXPECT_EQ(panel,
              (std::vector<std::string>{"depth 3", "rect 31," + std::to_string(static_cast<int>(plain) + 1) + " 250x98",
                                        "sprite 32," + spriteY + " depth 1 64x64 255/255/255/255 mode 0", "depth 1"}));
    // The only sprite drawn is the material itself.
    ASSERT_EQ(canvas.sprites.size(), 1u);
    EXPECT_EQ(canvas.sprites[0], m);
}

}  // namespace
}  // namespace materials_test
