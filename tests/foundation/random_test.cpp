/*
 * Checks Random, a global generator built from two 16-bit multiply-with-carry halves, with a stack
 * of seed levels so that nested code can draw from its own seed and then return to the outer
 * sequence. Int and Unit consume the same words that Next returns. The fixture reinitialises and
 * reseeds before each test, so the tests can compare exact values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "foundation/vector3.h"
#include "platform/win32/clock.h"
#include "tests/support/temp_dir.h"

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Random::Init();
        Random::ResetSeed(12345, 67890);
    }
};

TEST_F(RandomTest, StepCombinesTwoMultiplyWithCarryHalves)
{
    // One step by hand: the archive format depends on these exact values.
    uint32_t z = 12345, w = 67890;
    for (int i = 0; i < 5; ++i) {
        // The high half of z is the carry: with z = 12345 the first step gives 36969 × 12345 + 0.
        z = 36969u * (z & 0xFFFF) + (z >> 16);
        w = 18000u * (w & 0xFFFF) + (w >> 16);
        // Each draw puts z's low half in the top 16 bits and w's low half in the bottom 16.
        EXPECT_EQ(Random::Next(), (z << 16) + (w & 0xFFFF));
    }
}

TEST_F(RandomTest, SameSeedRepeatsTheSequence)
{
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) {
        first.push_back(Random::Next());
    }
    Random::ResetSeed(12345, 67890);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Random::Next(), first[i]);
    }
}

TEST_F(RandomTest, PushedLevelLeavesTheOuterSequenceUndisturbed)
{
    const uint32_t firstOfSeed = Random::Next();
    const uint32_t expected = Random::Next();
    Random::ResetSeed(12345, 67890);
    Random::Next();
    // Pushing the same words restarts the sequence on level 1, while level 0 keeps its place after
    // one draw.
    ASSERT_TRUE(Random::PushSeed(12345, 67890));
    EXPECT_EQ(Random::CurrentLevel(), 1);
    EXPECT_EQ(Random::Next(), firstOfSeed);  // same words, same sequence on any level
    for (int i = 0; i < 10; ++i) {
        Random::Next();
    }
    uint32_t z = 0, w = 0;
    ASSERT_TRUE(Random::PopSeed(&z, &w));
    EXPECT_NE(z, 12345u);  // the popped level's state after its draws
    EXPECT_EQ(Random::CurrentLevel(), 0);
    // Back on level 0, the next draw is the second value of the original sequence.
    EXPECT_EQ(Random::Next(), expected);
}

TEST_F(RandomTest, SeedStackHoldsFourLevels)
{
    EXPECT_FALSE(Random::PopSeed(nullptr, nullptr));
    EXPECT_TRUE(Random::PushSeed(1, 1));
    EXPECT_TRUE(Random::PushSeed(2, 2));
    EXPECT_TRUE(Random::PushSeed(3, 3));
    // Only levels 0 to 3 exist, so a fourth push is refused and the level stays at 3.
    EXPECT_FALSE(Random::PushSeed(4, 4));
    EXPECT_EQ(Random::CurrentLevel(), 3);
    EXPECT_TRUE(Random::PopSeed(nullptr, nullptr));
    EXPECT_EQ(Random::CurrentLevel(), 2);
    // Init drops back to level 0.
    Random::Init();
    EXPECT_EQ(Random::CurrentLevel(), 0);
}

TEST_F(RandomTest, ZeroSeedWordsTakeTheTimeOfDay)
{
    const uint32_t t = static_cast<uint32_t>(PlatformTimeOfDay());
    Random::SetSeed(0, 0);
    // Zero words are replaced from the time of day: z by t, and w by t shifted up 16 plus its low
    // half. This push therefore reproduces the same state.
    ASSERT_TRUE(Random::PushSeed(t, (t << 16) + (t & 0xFFFF)));
    const uint32_t expected = Random::Next();
    Random::PopSeed(nullptr, nullptr);
    if (static_cast<uint32_t>(PlatformTimeOfDay()) == t) {  // same second on a real clock
        EXPECT_EQ(Random::Next(), expected);
    }
}

TEST_F(RandomTest, IntCoversItsRangeAndZeroTakesNoDraw)
{
    Random::ResetSeed(5, 6);
    const uint32_t next = Random::Next();
    Random::ResetSeed(5, 6);
    EXPECT_EQ(Random::Int(0), 0u);
    EXPECT_EQ(Random::Next(), next);  // Int(0) drew nothing
    Random::ResetSeed(5, 6);
    // Int(1) returns 0 but still consumes a draw.
    EXPECT_EQ(Random::Int(1), 0u);
    EXPECT_NE(Random::Next(), next);  // Int(1) drew once
    bool seen[6] = {};
    for (int i = 0; i < 600; ++i) {
        const uint32_t v = Random::Int(6);
        ASSERT_LT(v, 6u);
        seen[v] = true;
    }
    for (bool s : seen) {
        EXPECT_TRUE(s);
    }
    for (int i = 0; i < 100; ++i) {
        // Results stay below the bound even at the largest bound tested.
        EXPECT_LT(Random::Int(0x7FFFFFFF), 0x7FFFFFFFu);
    }
}

TEST_F(RandomTest, DrawsStayInTheirRanges)
{
    double sum = 0.0;
    int chances = 0;
    for (int i = 0; i < 4000; ++i) {
        const double u = Random::Unit(0);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        const double u1 = Random::Unit(1);
        EXPECT_GE(u1, 0.0);
        EXPECT_LT(u1, 1.0);
        sum += u1;
        const double s = Random::Signed(0);
        EXPECT_GT(s, -1.0);
        EXPECT_LE(s, 1.0);
        const double p = Random::Percent();
        EXPECT_GE(p, 0.0);
        EXPECT_LT(p, 100.0);
        const float sign = Random::Sign();
        EXPECT_TRUE(sign == 1.0f || sign == -1.0f);
        chances += Random::Chance(0.9f) ? 1 : 0;
        // Chance(0) must be true and Chance(1) false on every one of the 4000 iterations.
        EXPECT_TRUE(Random::Chance(0.0f));
        EXPECT_FALSE(Random::Chance(1.0f));
    }
    EXPECT_NEAR(sum / 4000, 0.5, 0.03);
    EXPECT_NEAR(chances / 4000.0, 0.1, 0.03);  // true with probability 1 - p
}

TEST_F(RandomTest, UnitAveragesItsDraws)
{
    Random::ResetSeed(9, 9);
    // Dividing by 2^32 maps a word into [0, 1).
    const double a = Random::Next() / 4294967296.0;
    const double b = Random::Next() / 4294967296.0;
    Random::ResetSeed(9, 9);
    // Unit(1) takes two words and returns their mean, so after reseeding it equals (a + b) / 2.
    EXPECT_DOUBLE_EQ(Random::Unit(1), (a + b) / 2.0);
}

TEST_F(RandomTest, DirectionIsAUnitVector)
{
    for (int i = 0; i < 100; ++i) {
        Vector3 v;
        Random::Direction(&v);
        EXPECT_NEAR(v.Length(), 1.0, 1e-5);
    }
}

class RandomHistogramTest : public TempDirTest {};

TEST_F(RandomHistogramTest, WritesOneLinePerBinAndRefusesZeroBins)
{
    Random::Init();
    Random::ResetSeed(1, 2);
    // Zero bins are refused before any file is opened, so no file is created.
    EXPECT_FALSE(Random::HistogramTest(100, 0, "zero.txt"));
    EXPECT_FALSE(std::filesystem::exists("zero.txt"));
    // An unwritable path also returns false.
    EXPECT_FALSE(Random::HistogramTest(100, 4, "no-such-dir/h.txt"));
    ASSERT_TRUE(Random::HistogramTest(1000, 4, "hist.txt"));
    const std::string text = ReadAll("hist.txt");
    int lines = 0;
    long total = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        total += std::stol(line);
        ++lines;
    }
    EXPECT_EQ(lines, 4);
    // With four bins, about 1000 / 4 = 250 repeats are expected, and the bounds allow 100 either
    // way.
    EXPECT_GT(total, 150);  // about a quarter of the draws repeat their bin
    EXPECT_LT(total, 350);
}

}  // namespace
