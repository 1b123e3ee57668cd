/*
 * Tests draw tree rows through a recording canvas that installs itself as the tree-view canvas on
 * construction and removes itself on destruction. The canvas turns each drawing call into a line
 * of text and answers mouse queries from its own fields. In these cases a row draw returns the y
 * below the rows it covered, 20 units a row, so the tests check layout by the returned value and
 * the call log. HitTest is driven with a simulated double click to show how the expand box and the
 * label change the node's flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/node_list_class.h"
#include "foundation/tree_view.h"

namespace {

class RecordingCanvas : public TreeViewCanvas {
public:
    RecordingCanvas() { SetTreeViewCanvas(this); }
    ~RecordingCanvas() override { SetTreeViewCanvas(nullptr); }

    // The edges count as inside.
    bool MouseInRect(float x, float y, float w, float h) override
    {
        ++mouseTests;
        return mouseX >= x && mouseX <= x + w && mouseY >= y && mouseY <= y + h;
    }
    bool MouseDoubleClicked() override { return doubleClick; }
    void SetOverlayDepth(float depth) override { calls.push_back("depth " + Num(depth)); }
    void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                  bool additive) override
    {
        calls.push_back("rect " + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h) + " " + Num(r) + "/" + Num(g) +
                        "/" + Num(b) + "/" + Num(a) + (additive ? " add" : ""));
    }
    void SetTextFlags(int32_t flags) override { calls.push_back("flags " + Num(flags)); }
    void SetTextColour(uint8_t, uint8_t, uint8_t, uint8_t) override { calls.push_back("colour"); }
    void DrawText(float x, float y, float size, const char* text) override
    {
        calls.push_back("text " + Num(x) + "," + Num(y) + " " + Num(size) + " " + text);
    }
    void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass*, uint8_t, uint8_t, uint8_t,
                        uint8_t, int32_t) override
    {
        calls.push_back("sprite " + Num(x) + "," + Num(y) + " " + Num(depth) + " " + Num(w) + "x" + Num(h));
    }
    // Values are cut to whole numbers so the logged text is fixed.
    static std::string Num(double v) { return std::to_string(static_cast<int>(v)); }

    // The mouse starts outside every row, so nothing hovers unless a test moves it.
    float mouseX = -100;
    float mouseY = -100;
    bool doubleClick = false;
    int mouseTests = 0;
    std::vector<std::string> calls;
};

TEST(TreeViewTest, WithoutACanvasRowsReturnTheirYAndDoNothing)
{
    NodeListClass list;
    list.SetFlag(kNodeExpanded, true);
    list.AddChild(new NodeClass);
    // Without a canvas the row returns its y unchanged, even with an expanded child.
    EXPECT_EQ(list.DrawTreeRow(10, 40), 40.0f);
}

TEST(TreeViewTest, OffScreenRowDrawsNothingButStillHitTests)
{
    RecordingCanvas canvas;
    NodeClass node;
    node.SetName("Leaf");
    // At y 650 nothing is drawn, yet the row still advances by 20 and still asks about the mouse.
    EXPECT_EQ(node.DrawTreeRow(10, 650), 670.0f);
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_GT(canvas.mouseTests, 0);
}

TEST(TreeViewTest, LeafRowDrawsItsLabelAndHoverColour)
{
    RecordingCanvas canvas;
    NodeClass node;
    node.SetName("Leaf");
    canvas.mouseX = 50;
    canvas.mouseY = 15;
    // The mouse at (50, 15) lies on the label, so the background rect is drawn, inset one unit, at
    // depth 2, and the text follows at depth 1, 24 units right of x.
    EXPECT_EQ(node.DrawTreeRow(10, 10), 30.0f);
    EXPECT_TRUE(node.HasFlag(kNodeLabelHovered));
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"depth 2", "rect 11,11 248x18 0/0/128/255", "depth 1", "flags 4",
                                                      "colour", "text 34,12 16 Leaf"}));
}

TEST(TreeViewTest, ExpandedListDrawsEveryChildIncludingDeadOnes)
{
    RecordingCanvas canvas;
    NodeListClass list;
    list.SetFlag(kNodeExpanded, true);
    for (int i = 0; i < 3; ++i) {
        list.AddChild(new NodeClass);
    }
    list.Kill(list.firstChild);
    // The list row plus three children make 4 rows of 20, so 100 becomes 180 even though one child
    // is killed; collapsed, only the list row is left, giving 120.
    EXPECT_EQ(list.DrawTreeRow(0, 100), 180.0f);
    list.SetFlag(kNodeExpanded, false);
    EXPECT_EQ(list.DrawTreeRow(0, 100), 120.0f);
}

TEST(TreeViewTest, DoubleClicksToggleExpandAndSelect)
{
    RecordingCanvas canvas;
    NodeListClass list;
    list.SetFlag(kNodeSelected, true);
    canvas.doubleClick = true;
    canvas.mouseX = 5;  // inside the expand box
    canvas.mouseY = 5;
    list.HitTest(0, 0, 250, 20);
    EXPECT_TRUE(list.HasFlag(kNodeExpanded));
    EXPECT_TRUE(list.HasFlag(kNodeExpandHovered));
    EXPECT_FALSE(list.HasFlag(kNodeSelected));  // expanding clears the selection
    EXPECT_FALSE(list.HasFlag(kNodeLabelHovered));
    canvas.mouseX = 100;  // on the label
    // The same double click on the label selects the node and leaves it expanded.
    list.HitTest(0, 0, 250, 20);
    EXPECT_TRUE(list.HasFlag(kNodeSelected));
    EXPECT_TRUE(list.HasFlag(kNodeLabelHovered));
    EXPECT_FALSE(list.HasFlag(kNodeExpandHovered));
    EXPECT_TRUE(list.HasFlag(kNodeExpanded));
}

}  // namespace
