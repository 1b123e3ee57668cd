// Text layout on the overlay batch: glyph quads, alignment, advances, the text box's wrap and
// justification, measuring, and text that must never be read as a format or past the table.
#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"

namespace scene_test {
namespace {

// Tests of the scene's overlay text, which queues each drawn glyph as a quad of six ScreenVertex
// entries (two triangles) into screenTriangles. The fixture builds two fonts from width functions,
// "mixed" with widths that differ per character and "even" with every glyph 10 wide, and makes
// mixed the current font. Each test draws through DrawText, DrawTextLiteral, DrawTextBox or
// DrawTextBoxLiteral and reads the rectangles back with QuadAt. Loops set screenTriangles->count
// back to 0 after each case so that the next case's quads start at index 0. Spaces take up room
// but queue no quad, so the quad index counts only the visible glyphs.
int MixedWidth(int c)
{
    return c == 'A' ? 10 : c == ' ' ? 5 : c == 'B' ? 12 : 8;
}

// Every glyph of the even font is 10 wide, so box layouts can be worked out by hand: "abc def" is
// 70 wide with a normal space.
int EvenWidth(int)
{
    return 10;
}

// Screen rectangle of one queued glyph, taken from its top-left and bottom-right corners.
struct Quad {
    float left, top, right, bottom;
};

class TextTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MakeDevice();
        // Glyph widths come from the width function. At size 16 a glyph is drawn exactly that
        // wide: 'A' is 10, 'B' is 12 and a space advances 5.
        mixed_ = MakeFont("mixed.tga", MixedWidth);
        even_ = MakeFont("even.tga", EvenWidth);
        scene_->SetFont(mixed_);
    }

    // Triangles queued so far. Each visible glyph adds two.
    uint32_t Triangles() const { return scene_->screenTriangles->count; }

    // The screen rectangle of queued quad i (two triangles: TL, TR, BR and BR, BL, TL).
    Quad QuadAt(uint32_t i) const
    {
        // Six vertices per quad; v[2] is the bottom-right corner of the first triangle, so it
        // gives the right and bottom edges.
        const ScreenVertex* v = &scene_->screenTriangles->vertices[i * 6];
        return {v[0].x, v[0].y, v[2].x, v[2].y};
    }

    MaterialClass* mixed_ = nullptr;
    MaterialClass* even_ = nullptr;
};

TEST_F(TextTest, GlyphQuadsFollowWidthsFlagsAndAdvances)
{
    struct Case {
        const char* what;
        int32_t flags;
        int32_t fixedAdvance;
        float aLeft, bLeft, top;
    };
    // "A B" is 10 + 5 + 12 = 27 wide. Centred starts at 100 - 27/2 = 86.5 and right-aligned at 100
    // - 27 = 73. With flags 2|4, y is the bottom, so the top is 50 - 16 = 34. A fixed advance of 8
    // moves each character 8 along, so B starts at 100 + 2*8 = 116, while each quad keeps its
    // glyph width.
    const Case cases[] = {
        {"left", 5, 0, 100.0f, 115.0f, 50.0f},
        {"centred", 8, 0, 86.5f, 101.5f, 50.0f},
        {"right", 16, 0, 73.0f, 88.0f, 50.0f},
        {"centre wins over right", 8 | 16, 0, 86.5f, 101.5f, 50.0f},
        {"y is the bottom", 2 | 4, 0, 100.0f, 115.0f, 34.0f},
        {"fixed advance", 5, 8, 100.0f, 116.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->SetTextFlags(c.flags);
        scene_->fixedAdvance = c.fixedAdvance;
        scene_->DrawText(100.0f, 50.0f, 16.0f, "A B");
        ASSERT_EQ(Triangles(), 4u);
        const Quad a = QuadAt(0);
        const Quad b = QuadAt(1);
        EXPECT_FLOAT_EQ(a.left, c.aLeft);
        EXPECT_FLOAT_EQ(a.right, c.aLeft + 10.0f);
        EXPECT_FLOAT_EQ(b.left, c.bLeft);
        EXPECT_FLOAT_EQ(b.right, c.bLeft + 12.0f);
        EXPECT_FLOAT_EQ(a.top, c.top);
        EXPECT_FLOAT_EQ(a.bottom, c.top + 16.0f);
        scene_->screenTriangles->count = 0;
    }
}

TEST_F(TextTest, GlyphCornersCarryTheCellColourAndDepth)
{
    scene_->SetTextColour(10, 20, 30, 40);
    scene_->OverlayDepth = 2.0f;
    scene_->DrawText(0.0f, 0.0f, 16.0f, "A");
    ASSERT_EQ(Triangles(), 2u);
    const ScreenVertex* v = scene_->screenTriangles->vertices;
    float uLeft, vTop, uRight, vBottom;
    mixed_->GetGlyphUV('A', &uLeft, &vTop, &uRight, &vBottom);
    // TL, TR, BR | BR, BL, TL
    const float expectU[6] = {uLeft, uRight, uRight, uRight, uLeft, uLeft};
    const float expectV[6] = {vTop, vTop, vBottom, vBottom, vBottom, vTop};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, expectU[i]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expectV[i]) << i;
        // SetTextColour takes r, g, b, a and packs them as ARGB: alpha 40 is 0x28, then 0x0A, 0x14
        // and 0x1E.
        EXPECT_EQ(v[i].diffuse, 0x280A141Eu);
        // The depth is OverlayDepth / 65536, and rhw is one minus that depth.
        EXPECT_FLOAT_EQ(v[i].z, 2.0f / 65536.0f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f - 2.0f / 65536.0f);
    }
    EXPECT_EQ(scene_->screenTriangles->materials[0], mixed_);
}

TEST_F(TextTest, ScaledTextIsWiderButNotTaller)
{
    scene_->DrawTextScaled(100.0f, 50.0f, 32.0f, 2.0f, "A B");
    ASSERT_EQ(Triangles(), 4u);
    // size 32 doubles everything; scaleX doubles the horizontal measures once more.
    EXPECT_FLOAT_EQ(QuadAt(0).right - QuadAt(0).left, 40.0f);
    // The space's advance of 5 and A's width of 10 are each scaled by 2 for the size and by 2 for
    // scaleX, so B starts at 100 + 4*15.
    EXPECT_FLOAT_EQ(QuadAt(1).left, 100.0f + 4.0f * 15.0f);
    EXPECT_FLOAT_EQ(QuadAt(0).bottom - QuadAt(0).top, 32.0f);
}

TEST_F(TextTest, NothingIsQueuedWithoutTextOrFont)
{
    scene_->DrawText(0.0f, 0.0f, 16.0f, "%s", "");
    scene_->DrawText(0.0f, 0.0f, 16.0f, nullptr);
    scene_->DrawTextLiteral(0.0f, 0.0f, 16.0f, nullptr);
    scene_->DrawTextBox(0.0f, 0.0f, 16.0f, 100.0f, 1.0f, "%s", "");
    EXPECT_EQ(Triangles(), 0u);

    // A material that is not a font never becomes the current font.
    MaterialClass* plain = MakeSprite("plain.tga", 8, 8, 255, 255, 255);
    // SetFont returns the material it was given even when it refuses it, so callers must check
    // currentFont to see whether it took.
    EXPECT_EQ(scene_->SetFont(plain), plain);
    EXPECT_EQ(scene_->currentFont, mixed_);
    EXPECT_EQ(scene_->SetFontByName("plain.tga"), plain);
    EXPECT_EQ(scene_->currentFont, mixed_);
    // The name lookup ignores case: "EVEN.TGA" finds the font made as "even.tga".
    EXPECT_EQ(scene_->SetFontByName("EVEN.TGA"), even_);
    EXPECT_EQ(scene_->currentFont, even_);
    scene_->SetTextFlags(0);
    // Flags of 0 are stored as 5, which the layout cases treat as plain left alignment with y at
    // the top.
    EXPECT_EQ(scene_->TextFlags, 5);

    scene_->currentFont = nullptr;
    scene_->DrawText(0.0f, 0.0f, 16.0f, "A");
    EXPECT_EQ(Triangles(), 0u);
    EXPECT_EQ(scene_->GetTextWidth(16.0f, 1.0f, "A", false), 0.0);
}

TEST_F(TextTest, FormattedTextIsCutAt511Characters)
{
    const std::string longText(600, 'A');
    scene_->DrawText(0.0f, 0.0f, 16.0f, "%s", longText.c_str());
    // 511 glyphs of two triangles each. The other 89 characters of the formatted result are
    // dropped.
    EXPECT_EQ(Triangles(), 2u * 511u);
}

TEST_F(TextTest, OutsideTextIsNeverAFormat)
{
    // "%s%n" read as a format would read missing arguments; as text it is four glyphs.
    scene_->DrawTextLiteral(0.0f, 0.0f, 16.0f, "%s%n");
    EXPECT_EQ(Triangles(), 8u);
    scene_->screenTriangles->count = 0;
    scene_->DrawTextBoxLiteral(0.0f, 0.0f, 16.0f, 400.0f, 1.0f, "100% %d");
    // "100% %d" has seven characters; the space queues nothing, so six quads are drawn.
    EXPECT_EQ(Triangles(), 2u * 6u);
}

TEST_F(TextTest, CharactersPastTheGlyphTableMeasureNothingAndDrawNothing)
{
    const char text[] = {'A', static_cast<char>(0xE9), static_cast<char>(0xFF), 'B', '\0'};
    scene_->DrawTextLiteral(100.0f, 50.0f, 16.0f, text);
    ASSERT_EQ(Triangles(), 4u);
    // Both bytes past the table are skipped and add no advance, so B follows straight after A's 10
    // units.
    EXPECT_FLOAT_EQ(QuadAt(1).left, 110.0f);
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(16.0f, 1.0f, text, false), 22.0);
}

TEST_F(TextTest, ControlCharactersDrawTheWholeTexture)
{
    // A control character is drawn as a glyph whose UVs span the whole texture, from 0,0 to 1,1.
    scene_->DrawTextLiteral(0.0f, 0.0f, 16.0f, "\n");
    ASSERT_EQ(Triangles(), 2u);
    const ScreenVertex* v = scene_->screenTriangles->vertices;
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
}

TEST_F(TextTest, TextWidthIsInVirtualUnits)
{
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(16.0f, 1.0f, "A B", false), 27.0);
    // With the last argument true, the space is left out: 10 + 12 = 22 instead of 27.
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(16.0f, 1.0f, "A B", true), 22.0);
    // Size 32 with scaleX 0.5 cancels out to the width at size 16. Setting fixedAdvance and
    // spaceAdvance below does not change the measured width either.
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(32.0f, 0.5f, "A B", false), 27.0);
    scene_->fixedAdvance = 20;
    scene_->spaceAdvance = 50.0f;
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(16.0f, 1.0f, "A B", false), 27.0);
    EXPECT_DOUBLE_EQ(scene_->GetTextWidth(16.0f, 1.0f, "", false), 0.0);
}

class TextBoxTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // Box tests use the even font, so every glyph is 10 wide.
        scene_->SetFont(even_);
    }
};

TEST_F(TextBoxTest, WrappedLinesAreJustifiedToTheBox)
{
    scene_->DrawTextBox(0.0f, 0.0f, 16.0f, 100.0f, 1.0f, "abc def ghi");
    ASSERT_EQ(Triangles(), 2u * 9u);
    // Line 0: "abc def" with its space widened to 40, so "f" ends at 100.
    EXPECT_FLOAT_EQ(QuadAt(3).left, 70.0f);
    EXPECT_FLOAT_EQ(QuadAt(5).right, 100.0f);
    EXPECT_FLOAT_EQ(QuadAt(0).top, 2.0f);
    // Line 1: "ghi", size further down, at the left edge.
    EXPECT_FLOAT_EQ(QuadAt(6).left, 0.0f);
    EXPECT_FLOAT_EQ(QuadAt(6).top, 18.0f);
    // After drawing the box, spaceAdvance is found back at -1.
    EXPECT_FLOAT_EQ(scene_->spaceAdvance, -1.0f);
}

TEST_F(TextBoxTest, NewlinesAndLongWordsKeepNormalSpaces)
{
    struct Case {
        const char* what;
        const char* text;
        int quads;
        std::vector<Quad> expect;  // some quads, by index in drawing order
        std::vector<int> index;
    };
    // In the long-word case, "abcdefghijkl" is 120 wide, so its last glyph, quad 11, spans 110 to
    // 120. "mn" drops to the next line. In "ab cd", "c" (quad 2) starts at 20 + 10 = 30, which
    // shows the last line keeps a normal space.
    const Case cases[] = {
        {"newline", "abc\ndef", 6, {{0, 18, 10, 34}}, {3}},
        {"spaces after a newline are skipped", "abc\n   def", 6, {{0, 18, 10, 34}}, {3}},
        // A word wider than the box stays whole on its own line.
        {"long word", "abcdefghijkl mn", 14, {{110, 2, 120, 18}, {0, 18, 10, 34}}, {11, 12}},
        {"last line unjustified", "ab cd", 4, {{30, 2, 40, 18}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->DrawTextBoxLiteral(0.0f, 0.0f, 16.0f, 100.0f, 1.0f, c.text);
        ASSERT_EQ(Triangles(), 2u * (uint32_t)c.quads);
        for (size_t i = 0; i < c.index.size(); ++i) {
            const Quad q = QuadAt(static_cast<uint32_t>(c.index[i]));
            EXPECT_FLOAT_EQ(q.left, c.expect[i].left) << i;
            EXPECT_FLOAT_EQ(q.top, c.expect[i].top) << i;
            EXPECT_FLOAT_EQ(q.right, c.expect[i].right) << i;
            EXPECT_FLOAT_EQ(q.bottom, c.expect[i].bottom) << i;
        }
        scene_->screenTriangles->count = 0;
    }
}

TEST_F(TextBoxTest, AlignedBoxesPlaceShortLinesAndKeepJustifiedLinesInsideTheBox)
{
    struct Case {
        const char* what;
        int32_t flags;
        float lastLineLeft;  // "ghi", 30 wide
    };
    // "ghi" is 30 wide in a 100 box starting at 50. Centred, it starts at 50 + (100 - 30)/2 = 85;
    // right-aligned, at 50 + 70.
    const Case cases[] = {
        {"left", 5, 50.0f},
        {"centred", 8, 50.0f + 35.0f},
        {"right", 16, 50.0f + 70.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->SetTextFlags(c.flags);
        scene_->DrawTextBoxLiteral(50.0f, 0.0f, 16.0f, 100.0f, 1.0f, "abc def ghi");
        ASSERT_EQ(Triangles(), 2u * 9u);
        // The justified first line fills the box exactly: 50 to 150.
        EXPECT_FLOAT_EQ(QuadAt(0).left, 50.0f);
        EXPECT_FLOAT_EQ(QuadAt(5).right, 150.0f);
        EXPECT_FLOAT_EQ(QuadAt(6).left, c.lastLineLeft);
        EXPECT_EQ(scene_->TextFlags, c.flags);
        scene_->screenTriangles->count = 0;
    }
}

TEST_F(TextBoxTest, ScaledBoxesWrapOnScaledWidths)
{
    // scaleX 2 makes every glyph 20 wide: "abc de" no longer fits in 100.
    scene_->DrawTextBoxLiteral(0.0f, 0.0f, 16.0f, 100.0f, 2.0f, "abc de");
    ASSERT_EQ(Triangles(), 2u * 5u);
    EXPECT_FLOAT_EQ(QuadAt(3).left, 0.0f);
    EXPECT_FLOAT_EQ(QuadAt(3).top, 18.0f);
}

TEST_F(TextBoxTest, OverLongLinesAreCutIntoLinesOf4095)
{
    const std::string word(5000, 'a');
    scene_->DrawTextBoxLiteral(0.0f, 0.0f, 1.6f, 100000.0f, 1.0f, word.c_str());
    ASSERT_EQ(Triangles(), 2u * 5000u);
    EXPECT_FLOAT_EQ(QuadAt(4094).top, 2.0f);
    EXPECT_FLOAT_EQ(QuadAt(4095).top, 2.0f + 1.6f);
    EXPECT_FLOAT_EQ(QuadAt(4095).left, 0.0f);
}

}  // namespace
}  // namespace scene_test
