/*
 * Tests the fixed-size component name table: the built-in rows FillBuiltIn adds, lookups by type
 * id, how id 0 finds a free row, what happens once every row is taken, and how long or null names
 * are stored.
 */
#include "engine/component_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComponentNames, BuiltInRowsAndLookups)
{
    ComponentNameTable table;
    table.FillBuiltIn();
    EXPECT_STREQ(table.GetClassName(7300604), "Input Manager");
    EXPECT_STREQ(table.GetClassName(4300604), "Materials Manager");
    EXPECT_STREQ(table.GetClassName(12300604), "Game Engine");
    EXPECT_STREQ(table.GetClassName(20300604), "Particle Definition");
    // The sound manager's own id is not a row; row 11 names no object.
    EXPECT_EQ(table.GetClassName(3180604), nullptr);
    EXPECT_STREQ(table.GetClassName(11300604), "Sound System");
    // Id 0 finds the first free row.
    ASSERT_NE(table.GetClassName(0), nullptr);
    // A free row reads as an empty name, not null, which sets it apart from an id that matches no
    // row.
    EXPECT_STREQ(table.GetClassName(0), "");
}

TEST(ComponentNames, FiveMoreRowsFitAndTheSixthIsIgnored)
{
    ComponentNameTable table;
    table.FillBuiltIn();
    // Five registrations after the built-in rows take every remaining row, so id 0 then finds no
    // free row.
    for (uint32_t i = 0; i < 5; ++i) {
        table.RegisterClassName(900 + i, ("Extra " + std::to_string(i)).c_str());
    }
    EXPECT_STREQ(table.GetClassName(904), "Extra 4");
    EXPECT_EQ(table.GetClassName(0), nullptr);  // full
    // With no free row left, the registration is dropped without any error, so a lookup of its id
    // gives null.
    table.RegisterClassName(999, "Sixth");
    EXPECT_EQ(table.GetClassName(999), nullptr);
}

TEST(ComponentNames, LongNamesAreCutAndNullNamesIgnored)
{
    // No FillBuiltIn here: the rows are registered into an empty table.
    ComponentNameTable table;
    const std::string longName(50, 'n');
    table.RegisterClassName(1, longName.c_str());
    // Only the first 31 of the 50 characters are kept.
    EXPECT_EQ(std::string(table.GetClassName(1)), std::string(31, 'n'));
    table.RegisterClassName(2, nullptr);
    // A null name makes no row at all, so a lookup of its id gives null.
    EXPECT_EQ(table.GetClassName(2), nullptr);
}

}  // namespace
