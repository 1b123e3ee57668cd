/*
 * Tests DataClass, the script's tagged value. Each setter fixes the type and derives an integer
 * key: the truncated number, or the sum of a string's bytes. Getters convert between types and
 * give a clamped or zero result for undefined cases. Operate combines two values by an operator
 * code, and for an invalid pair it logs an error and leaves the left value as it was. Bindings to
 * outside variables and the archive form that Serialize writes and reads through GFS are checked
 * too. Tests that look for one message replace the fixture's log first, so only the current case's
 * messages are found.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "archive/gfs.h"
#include "script/data_class.h"
#include "tests/support/archive_test_support.h"

using DataClassTest = ArchiveTest;

TEST_F(DataClassTest, KeysFollowTheValue)
{
    DataClass value;
    value.SetFloat(-2.7f);
    // A float's key is its truncated value, so -2.7 gives -2.
    EXPECT_EQ(value.key, -2);
    value.SetString("AB", false);
    EXPECT_EQ(value.length, 2u);
    // A string's key is the sum of its bytes: 65 + 66 = 131 for "AB".
    EXPECT_EQ(value.key, 131);
    value.SetString("A\xC8", false);
    // The bytes count as signed, so a byte with its high bit set lowers the key, as 65 - 56 shows.
    EXPECT_EQ(value.key, 65 - 56);
    value.SetInt(-9);
    EXPECT_EQ(value.key, -9);
    value.SetBool(true);
    // A bool's key is 0 whether the value is true or false.
    EXPECT_EQ(value.key, 0);
    value.SetString(nullptr, false);
    EXPECT_EQ(value.type, kDataNone);
}

TEST_F(DataClassTest, Conversions)
{
    DataClass value;
    value.SetString("42abc", false);
    // Only the leading digits are converted, so "42abc" reads as 42.
    EXPECT_EQ(value.GetInt(), 42);
    EXPECT_FLOAT_EQ(value.GetFloat(), 42.0f);
    value.SetFloat(3.99f);
    EXPECT_EQ(value.GetInt(), 3);
    value.SetBool(true);
    EXPECT_EQ(value.GetInt(), 1);
    // Undefined conversions have a defined result.
    value.SetFloat(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_FALSE(value.GetBool());
    value.SetFloat(1e20f);
    // A float beyond the int range clamps to INT32_MAX, and so does its key.
    EXPECT_EQ(value.GetInt(), INT32_MAX);
    EXPECT_EQ(value.key, INT32_MAX);
    value.SetString("-99999999999999", false);
    EXPECT_EQ(value.GetInt(), INT32_MIN);
    DataClass none;
    // An empty value reads as a null string without logging an error, unlike the casts in
    // CastErrors.
    EXPECT_EQ(none.GetString(), nullptr);
    EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(DataClassTest, CastErrors)
{
    struct Case {
        void (*set)(DataClass&);
        bool readString;
        const char* error;
    } cases[] = {
        {[](DataClass& v) { v.SetInt(5); }, true, "ERROR : Cannot cast int to string"},
        {[](DataClass& v) { v.SetFloat(5); }, true, "ERROR : Cannot cast float to string"},
        {[](DataClass& v) { v.SetBool(true); }, true, "ERROR : Cannot cast char to string"},
        {[](DataClass& v) { v.SetString("x", false); }, false, "ERROR : Cannot cast string to bool"},
    };
    for (const Case& c : cases) {
        // A fresh log for each case means Logged finds only the message from this case.
        delete log;
        log = new MessageManager;
        log->Open(4, true, "test.log");
        DataClass value;
        c.set(value);
        if (c.readString) {
            EXPECT_EQ(value.GetString(), nullptr);
        } else {
            EXPECT_FALSE(value.GetBool());
        }
        EXPECT_TRUE(Logged(c.error)) << c.error;
    }
}

namespace {

struct Operand {
    // The letter picks a setter in Load. number serves int, float and bool operands, and text
    // serves strings.
    char type;  // i f s b n
    double number = 0;
    const char* text = nullptr;
};

// Sets a value from an Operand. The letter 'n', or any letter not listed, clears the value to no
// type.
void Load(DataClass& value, const Operand& operand)
{
    switch (operand.type) {
    case 'i':
        value.SetInt(static_cast<int32_t>(operand.number));
        break;
    case 'f':
        value.SetFloat(static_cast<float>(operand.number));
        break;
    case 's':
        value.SetString(operand.text, false);
        break;
    case 'b':
        value.SetBool(operand.number != 0);
        break;
    default:
        value.Clear();
        break;
    }
}

// Formats a value as a type letter and its content. A float also shows its key after '/' and a
// string its length, so a case checks both at once.
std::string Show(DataClass& value)
{
    char text[128];
    switch (value.type) {
    case kDataInt:
        std::snprintf(text, sizeof text, "i%d", value.value.i);
        break;
    case kDataFloat:
        std::snprintf(text, sizeof text, "f%g/%d", static_cast<double>(value.value.f), value.key);
        break;
    case kDataString:
        std::snprintf(text, sizeof text, "s%s/%u", value.value.text, value.length);
        break;
    case kDataBool:
        std::snprintf(text, sizeof text, "b%d", value.value.b);
        break;
    default:
        std::snprintf(text, sizeof text, "none");
        break;
    }
    return text;
}

}  // namespace

TEST_F(DataClassTest, Operators)
{
    struct Case {
        Operand left;
        int code;
        Operand right;
        const char* result;
    } cases[] = {
        {{'i', 7}, kOpDivide, {'i', 2}, "f3.5/3"},
        {{'i', 7}, kOpDivide, {'i', 0}, "f0/0"},
        {{'i', 2147483647}, kOpIncrement, {'n'}, "i-2147483648"},
        {{'i', 2147483647}, kOpMultiply, {'i', 2}, "i-2"},
        {{'i', 5}, kOpAdd, {'f', 2.9}, "i7"},
        {{'i', 5}, kOpAdd, {'n'}, "i5"},
        {{'i', 5}, kOpNot, {'n'}, "i1"},
        {{'i', 2}, kOpPower, {'i', 3}, "f8/8"},
        {{'i', 2}, kOpLess, {'i', 3}, "b1"},
        {{'f', 1.5}, kOpGreaterEqual, {'i', 2}, "b0"},
        {{'f', 1.5}, kOpMultiply, {'f', 2}, "f3/3"},
        {{'f', 0}, kOpNot, {'f', 0}, "f1/1"},
        {{'s', 0, "AB"}, kOpEqual, {'s', 0, "BA"}, "b1"},
        {{'s', 0, "foo"}, kOpAdd, {'s', 0, "bar"}, "sfoobar/6"},
        {{'s', 0, "x"}, kOpAssign, {'s', 0, "yz"}, "syz/2"},
        {{'s', 0, "x"}, kOpXor, {'s', 0, "\xBE\xBD"}, "sAB/2"},
        {{'b', 1}, kOpXor, {'b', 1}, "b0"},
        {{'b', 0}, kOpXor, {'b', 1}, "b1"},
        {{'b', 1}, kOpAnd, {'i', 0}, "b0"},
        {{'b', 0}, kOpAssign, {'i', 3}, "b1"},
        {{'n'}, kOpAdd, {'i', 3}, "none"},
    };
    for (const Case& c : cases) {
        DataClass left;
        DataClass right;
        Load(left, c.left);
        Load(right, c.right);
        left.Operate(c.code, &right);
        EXPECT_EQ(Show(left), c.result) << "code " << c.code;
    }
    // None of the cases above may log an error.
    EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(DataClassTest, InvalidOperationsLeaveTheValue)
{
    struct Case {
        Operand left;
        int code;
        const char* error;
    } cases[] = {
        {{'i', 3}, kOpAnd, "ERROR : Invalid operation for Int - &"},
        {{'f', 3}, kOpXor, "ERROR : Invalid operation for Float - !|"},
        {{'s', 0, "a"}, kOpMultiply, "ERROR : Invalid operation for String - *"},
        {{'b', 1}, kOpAdd, "ERROR : Invalid operation for Bool - +"},
        {{'i', 3}, kOpLess, "ERROR : Missing R-Value"},
    };
    for (const Case& c : cases) {
        delete log;
        log = new MessageManager;
        log->Open(4, true, "test.log");
        DataClass left;
        DataClass right;
        Load(left, c.left);
        // Every case except the missing right value gets the int 1 on the right.
        right.SetInt(1);
        const std::string before = Show(left);
        // A null right value is what produces the missing R-value error.
        left.Operate(c.code, c.code == kOpLess ? nullptr : &right);
        EXPECT_EQ(Show(left), before) << c.error;
        EXPECT_TRUE(Logged(c.error)) << c.error;
    }
}

TEST_F(DataClassTest, BindingsResolveAtTheFirstRead)
{
    int32_t number = 3;
    DataClass value;
    // The binding reads the variable late: the change to 8 made after binding is seen.
    value.BindInt(&number);
    number = 8;
    EXPECT_EQ(value.GetInt(), 8);
    number = 9;
    // That first read ends the binding, so the later change to 9 is not seen.
    EXPECT_EQ(value.GetInt(), 8) << "the binding ended at the first read";

    char buffer[4] = "abc";
    char* text = buffer;
    DataClass bound;
    // The binding is given the buffer's size, 4, as the space it may write.
    bound.BindString(&text, sizeof buffer);
    // WriteBack never writes past the variable's buffer.
    bound.value.text = static_cast<char*>(std::realloc(bound.value.text, 32));
    std::strcpy(bound.value.text, "a much longer text");
    bound.length = 18;
    // Only 3 bytes and the terminator are written, which leaves "a m".
    bound.WriteBack();
    EXPECT_STREQ(buffer, "a m");
}

namespace {

// Ends the current save and opens its image again as a load.
void ReopenForLoading()
{
    // The save image is copied before Destroy, so its bytes are still there when they are placed
    // in the load block.
    std::vector<uint8_t> image(static_cast<const uint8_t*>(GFS::Block()),
                               static_cast<const uint8_t*>(GFS::Block()) + GFS::FileSize());
    GFS::Destroy(true);
    ASSERT_EQ(GFS::Prepare(GFS::kModeLoad, false, false, false), 1);
    std::memcpy(GFS::Block(), image.data(), image.size());
    // A return of 1 means the step succeeded, as the other archive calls here expect too.
    ASSERT_EQ(GFS::Process(), 1);
}

}  // namespace

TEST_F(DataClassTest, ArchiveFormRoundTrips)
{
    DataClass values[5];
    values[0].SetInt(5);
    values[1].SetFloat(1.5f);
    values[2].SetBool(true);
    values[3].SetString("Hello", false);
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    for (DataClass& value : values) {
        // The fifth value is empty and is written as a value with no type.
        value.Serialize();
    }
    ASSERT_EQ(GFS::Process(), 1);
    const uint8_t* data = static_cast<const uint8_t*>(GFS::Block()) + 20;
    const uint8_t intForm[] = {1, 0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0};
    const uint8_t floatForm[] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xC0, 0x3F};
    const uint8_t boolForm[] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Each of the first three values takes 13 bytes, and they follow one another.
    EXPECT_EQ(std::memcmp(data, intForm, 13), 0);
    EXPECT_EQ(std::memcmp(data + 13, floatForm, 13), 0);
    EXPECT_EQ(std::memcmp(data + 26, boolForm, 13), 0);
    // ReopenForLoading signals failure through ASSERT inside a void helper, so this wrapper is
    // what stops the test when it fails.
    ASSERT_NO_FATAL_FAILURE(ReopenForLoading());
    DataClass loaded[5];
    for (DataClass& value : loaded) {
        EXPECT_TRUE(value.Serialize());
    }
    EXPECT_EQ(loaded[0].GetInt(), 5);
    EXPECT_EQ(loaded[1].GetFloat(), 1.5f);
    EXPECT_TRUE(loaded[2].GetBool());
    EXPECT_STREQ(loaded[3].GetString(), "Hello");
    // A loaded string has the same key as the saved one, and it is not bound.
    EXPECT_EQ(loaded[3].key, values[3].key);
    EXPECT_EQ(loaded[3].bound, 0);
    EXPECT_EQ(loaded[4].type, kDataNone);
    GFS::Destroy(true);
}

TEST_F(DataClassTest, StringWithAZeroByteInsideKeepsItsStoredLength)
{
    // A stored string "ab\0cd" with a wrong key: the length holds, the key is derived again.
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    uint8_t form[13 + 6] = {3, 5, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0};
    GFS::Serialize(form, sizeof form, 0.0f);
    ASSERT_EQ(GFS::Process(), 1);
    ASSERT_NO_FATAL_FAILURE(ReopenForLoading());
    DataClass loaded;
    // The stored length of 5 is used, not the position of the zero byte.
    ASSERT_TRUE(loaded.Serialize());
    EXPECT_EQ(loaded.type, kDataString);
    EXPECT_EQ(loaded.length, 5u);
    // The key is computed again from the bytes, and the zero byte adds nothing to it.
    EXPECT_EQ(loaded.key, 'a' + 'b' + 'c' + 'd');
    EXPECT_EQ(std::memcmp(loaded.GetString(), "ab\0cd", 6), 0);
    GFS::Destroy(true);

    // Saved and loaded again, it is the same value.
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    loaded.Serialize();
    ASSERT_EQ(GFS::Process(), 1);
    ASSERT_NO_FATAL_FAILURE(ReopenForLoading());
    DataClass again;
    ASSERT_TRUE(again.Serialize());
    EXPECT_EQ(again.type, loaded.type);
    EXPECT_EQ(again.length, loaded.length);
    EXPECT_EQ(again.key, loaded.key);
    // The comparison covers 6 bytes, so the part after the zero byte is checked as well.
    EXPECT_EQ(std::memcmp(again.GetString(), loaded.GetString(), 6), 0);
    GFS::Destroy(true);
}

TEST_F(DataClassTest, StringLengthPastTheDataFailsTheLoad)
{
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    // The stored length is far larger than the bytes that follow it.
    uint8_t form[13 + 3] = {3, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0};
    GFS::Serialize(form, sizeof form, 0.0f);
    ASSERT_EQ(GFS::Process(), 1);
    ASSERT_NO_FATAL_FAILURE(ReopenForLoading());
    DataClass value;
    EXPECT_FALSE(value.Serialize());
    EXPECT_EQ(value.type, kDataNone);
    // A failed load also deactivates GFS, besides leaving the value with no type.
    EXPECT_FALSE(GFS::IsActive());
    EXPECT_TRUE(Logged("runs past the archive data"));
}
