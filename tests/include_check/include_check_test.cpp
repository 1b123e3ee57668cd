/*
 * Tests the include checker on the real source tree with its own layer table, and on small trees
 * written to scratch directories. In these, one planted include at a time must give exactly the
 * expected error line or none. Table parsing is tested separately, including the expansion of
 * stars and exclusions and the longest-prefix folder lookup.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/include_check/include_check.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using include_check::CheckTree;
using include_check::LayerTable;
using include_check::ParseLayerTable;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LayerTable TreeTable()
{
    LayerTable table;
    std::vector<std::string> errors;
    ParseLayerTable(ReadText(fs::path(QUORVEX_SOURCE_DIR) / "tests" / "include_layers.txt"), &table, &errors);
    // gtest streams the message only when the expectation fails, so errors.front() is read only
    // when errors has a line.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return table;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(IncludeCheck, TheTreeKeepsItsLayers)
{
    std::vector<std::string> errors;
    CheckTree(QUORVEX_SOURCE_DIR, TreeTable(), &errors);
    EXPECT_TRUE(errors.empty()) << Joined(errors);
}

TEST(IncludeCheck, TheTableOfTheTreeReachesDownOnly)
{
    const LayerTable table = TreeTable();
    // j starts at i, so a folder may reach neither itself nor any folder listed after it.
    // ParseLayerTable lets a line name only earlier folders, and this confirms that the real table
    // parses without breaking that.
    for (size_t i = 0; i < table.order.size(); ++i) {
        for (size_t j = i; j < table.order.size(); ++j) {
            EXPECT_EQ(table.reach.at(table.order[i]).count(table.order[j]), 0u)
                << table.order[i] << " reaches " << table.order[j];
        }
    }
    EXPECT_EQ(table.reach.at("scene").count("engine"), 1u);
    EXPECT_EQ(table.reach.at("tools").count("game"), 0u);
    EXPECT_EQ(table.reach.at("platform/dshow").count("platform/types"), 1u);
}

// A small tree checked against the tree's own table: one planted include at a time.
TEST(IncludeCheck, PlantedIncludesAreFound)
{
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* expected;  // part of the one error line, or empty for none
    };
    const Case cases[] = {
        {"downward", "engine/a.cpp", "#include \"foundation/low.h\"\n", ""},
        {"own folder, relative", "foundation/b.cpp", "#include \"low.h\"\n", ""},
        {"upward", "foundation/c.cpp", "  #  include \"engine/high.h\"  // planted\n",
         "foundation/c.cpp:1: foundation may not include \"engine/high.h\" of engine"},
        {"sideways", "states/d.cpp", "#include \"archive/side.h\"\n", "states may not include"},
        {"platform reaching up", "platform/win32/e.cpp", "\n#include \"foundation/low.h\"\n",
         "platform/win32/e.cpp:2: platform/win32 may not include"},
        {"tools reaching the game", "tools/f.cpp", "#include \"game/top.h\"\n", "tools may not include"},
        {"missing header", "engine/g.cpp", "#include \"engine/none.h\"\n", "\"engine/none.h\" is not in the tree"},
        {"file outside the table", "elsewhere/h.cpp", "", "elsewhere/h.cpp: lies in no folder"},
        {"system header", "foundation/i.cpp", "#include <vector>\n", ""},
    };
    const LayerTable table = TreeTable();
    for (const Case& c : cases) {
        ScratchDir dir("quorvex-include-check");
        ASSERT_TRUE(dir.Made());
        // The four headers lie in folders that the case expectations rely on and include nothing,
        // so the planted file alone can add an error line.
        dir.Write("foundation/low.h", "#pragma once\n");
        dir.Write("engine/high.h", "#pragma once\n");
        dir.Write("archive/side.h", "#pragma once\n");
        dir.Write("game/top.h", "#pragma once\n");
        dir.Write(c.file, c.text);
        std::vector<std::string> errors;
        CheckTree(dir.Path(), table, &errors);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(errors.empty()) << c.name << ": " << Joined(errors);
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.name << ": " << Joined(errors);
            EXPECT_NE(errors[0].find(c.expected), std::string::npos) << c.name << ": " << errors[0];
        }
    }
}

TEST(IncludeCheck, BuildTreesHiddenFoldersAndFixturesAreNotRead)
{
    ScratchDir dir("quorvex-include-check");
    ASSERT_TRUE(dir.Made());
    const char* upward = "#include \"engine/high.h\"\n";
    dir.Write("engine/high.h", "#pragma once\n");
    // CheckTree skips all three directories by name: the "build" prefix, the leading '.', and the
    // exact path tests/fixtures.
    dir.Write("build/release/x.cpp", upward);
    dir.Write(".git/y.cpp", upward);
    dir.Write("tests/fixtures/z.cpp", upward);
    std::vector<std::string> errors;
    CheckTree(dir.Path(), TreeTable(), &errors);
    EXPECT_TRUE(errors.empty()) << Joined(errors);
}

TEST(IncludeCheck, TableMistakesAreReported)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // "low high: x" reports only the head, because the line is dropped before its names are read,
    // so the unknown x adds no second line. In "low: high\nhigh:", high's own line is still
    // accepted after low's line is reported.
    const Case cases[] = {
        {"low:\nhigh: low\n", ""},
        {"low: high\nhigh:\n", "low names high, which is not listed above it"},
        {"low:\nlow:\n", "low is listed twice"},
        {"low high\n", "no ':'"},
        {"low high: x\n", "one folder before ':'"},
        {"# only a comment: here\n\n", ""},
    };
    for (const Case& c : cases) {
        LayerTable table;
        std::vector<std::string> errors;
        ParseLayerTable(c.text, &table, &errors);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(errors.empty()) << c.text << Joined(errors);
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.text << Joined(errors);
            EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        }
    }
}

TEST(IncludeCheck, StarsAndExclusionsTakeTheFoldersAbove)
{
    LayerTable table;
    std::vector<std::string> errors;
    // Traced: base takes platform/b and, through its reach, platform/a; top's star takes the three
    // folders above it; side's star takes four and -top removes one; rest takes only the two
    // folders that start with "platform/".
    ParseLayerTable("platform/a:\nplatform/b: platform/a\nbase: platform/b\ntop: *\nside: * -top\nrest: platform/*\n",
                    &table, &errors);
    ASSERT_TRUE(errors.empty()) << Joined(errors);
    EXPECT_EQ(table.reach.at("base"), (std::set<std::string>{"platform/a", "platform/b"}));
    EXPECT_EQ(table.reach.at("side"), (std::set<std::string>{"platform/a", "platform/b", "base"}));
    EXPECT_EQ(table.reach.at("rest"), (std::set<std::string>{"platform/a", "platform/b"}));
    EXPECT_EQ(include_check::FolderOf(table, "platform/b/x.h"), "platform/b");
    // The character after "platform/b" is 'x', not '/', so no listed folder holds this path.
    EXPECT_EQ(include_check::FolderOf(table, "platform/bx/x.h"), "");
}

}  // namespace
