/*
 * Exercises the global name pool, which interns strings and identifies each one by a 32-bit offset
 * into one fixed-size buffer. Register returns the stored text and writes the id, RegisterId
 * returns only the id, Find looks a name up without adding it, and TextOf turns an id back into
 * text. The fixture calls ResetEmpty before and after each test, so every test starts with an
 * empty root and its first new name at offset 8.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/name_pool.h"

namespace {

class NamePoolTest : public ::testing::Test {
protected:
    void SetUp() override { NamePool::ResetEmpty(); }
    void TearDown() override { NamePool::ResetEmpty(); }
};

TEST_F(NamePoolTest, IdsAreThirtyTwoBitOffsetsOnEveryBuild)
{
    // Ids follow registration order, not text order. Each record takes 8 bytes plus the text and
    // its terminator, rounded up to four: one character gives 8 + 2 = 10, rounded to 12, so the
    // ids run 8, 20, 32 and three names use 36 bytes.
    EXPECT_EQ(NamePool::RegisterId("b"), 8);
    EXPECT_EQ(NamePool::RegisterId("a"), 20);
    EXPECT_EQ(NamePool::RegisterId("c"), 32);
    EXPECT_EQ(NamePool::UsedBytes(), 36u);
    EXPECT_STREQ(NamePool::TextOf(20), "a");
    EXPECT_EQ(NamePool::Find("a"), 20);
}

TEST_F(NamePoolTest, SameTextIsStoredOnceButCountedEachTime)
{
    int32_t first = 0;
    int32_t second = 0;
    const char* a = NamePool::Register("Texture", &first);
    const char* b = NamePool::Register("Texture", &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(NamePool::UsedBytes(), 16u);  // 8 + 8 rounded to 16
    EXPECT_EQ(NamePool::RequestedBytes(), 16u);
    EXPECT_STREQ(a, "Texture");
    // Null text registers nothing: Register returns null and RegisterId returns 0.
    EXPECT_EQ(NamePool::Register(nullptr, &first), nullptr);
    EXPECT_EQ(NamePool::RegisterId(nullptr), 0);
}

TEST_F(NamePoolTest, EmptyTextIsTheRootAndAddsNoRecord)
{
    int32_t id = 0;
    const char* text = NamePool::Register("", &id);
    EXPECT_EQ(id, NamePool::kRootId);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(NamePool::UsedBytes(), 0u);
    EXPECT_EQ(NamePool::TextOf(NamePool::kRootId), text);
}

TEST_F(NamePoolTest, ResetMakesTheRootM)
{
    NamePool::RegisterId("x");
    // Reset, unlike ResetEmpty, puts M in the root record, so M is found at the root id without
    // adding any bytes.
    NamePool::Reset();
    EXPECT_EQ(NamePool::UsedBytes(), 0u);
    EXPECT_EQ(NamePool::Find("x"), -1);
    EXPECT_EQ(NamePool::RegisterId("M"), NamePool::kRootId);
    EXPECT_STREQ(NamePool::TextOf(NamePool::kRootId), "M");
    EXPECT_EQ(NamePool::RegisterId("x"), 8);
}

TEST_F(NamePoolTest, FindNeverAdds)
{
    EXPECT_EQ(NamePool::Find("never"), -1);
    EXPECT_EQ(NamePool::Find(nullptr), -1);
    EXPECT_EQ(NamePool::UsedBytes(), 0u);
}

TEST_F(NamePoolTest, HighBytesSortBelowAndStayFindable)
{
    // The string holds bytes above 0x7F; it and the plain ASCII name must get separate records,
    // and each must be found again.
    const std::string high = "\xE9t\xE9";
    const int32_t highId = NamePool::RegisterId(high.c_str());
    const int32_t lowId = NamePool::RegisterId("ete");
    EXPECT_NE(highId, lowId);
    EXPECT_EQ(NamePool::Find(high.c_str()), highId);
    EXPECT_EQ(NamePool::Find("ete"), lowId);
}

TEST_F(NamePoolTest, FullPoolAddsNothing)
{
    // Fill the pool with large distinct names until it refuses one.
    std::string name(60000, 'a');
    int added = 0;
    for (char c = 'A'; c <= 'z'; ++c) {
        name[0] = c;
        int32_t id = -5;
        if (NamePool::Register(name.c_str(), &id) == nullptr) {
            EXPECT_EQ(id, -5);  // untouched
            break;
        }
        ++added;
    }
    // Each name needs 8 + 60001 bytes rounded up to four, which is 60012, so the pool takes
    // kPoolSize / 60012 of them before it refuses one.
    EXPECT_EQ(added, static_cast<int>(NamePool::kPoolSize / 60012));
    EXPECT_LE(NamePool::UsedBytes(), NamePool::kPoolSize);
    const uint32_t remaining = NamePool::kPoolSize - NamePool::UsedBytes();
    ASSERT_GT(remaining, 12u);
    const std::string tooBig(remaining - 8, 'q');  // its record would end past the pool
    EXPECT_EQ(NamePool::Register(tooBig.c_str(), nullptr), nullptr);
    const std::string exact(remaining - 12, 'r');  // its record ends exactly at the end
    EXPECT_NE(NamePool::Register(exact.c_str(), nullptr), nullptr);
    EXPECT_EQ(NamePool::UsedBytes(), NamePool::kPoolSize);
    // Once the pool is full, a new name gets 0.
    EXPECT_EQ(NamePool::RegisterId("s"), 0);
    // Ids inside or past the pool that are no record starts give no text.
    for (int32_t id : {4, 9, 12, 1048572, 1048576, 2000000, -8}) {
        EXPECT_EQ(NamePool::TextOf(id), nullptr) << id;
    }
}

}  // namespace
