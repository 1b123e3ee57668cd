/*
 * Tests drive the token reader over small files written into a temporary directory. The fixture
 * writes the text, opens it in binary mode, and collects tokens until ReadToken returns false. A
 * false result can still carry a final word, so the collector keeps any non-empty output from that
 * last call. The typed readers built on the tokens are checked for conversion, cutting of long
 * words and null arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

class TextFileTest : public TempDirTest {
protected:
    // The handle is kept in the fixture so that TearDown closes whatever is still open.
    FILE* Open(const std::string& text)
    {
        WriteAll("tokens.txt", text);
        file = std::fopen("tokens.txt", "rb");
        return file;
    }
    // Every token with the reader's result, until it reports the end.
    std::vector<std::string> Tokens(const std::string& text, bool* lastOk = nullptr)
    {
        Open(text);
        std::vector<std::string> tokens;
        char out[kTextFileTokenSize];
        for (;;) {
            const bool ok = ReadToken(file, out, sizeof(out));
            // A false return with a non-empty buffer is the last word at the end of the file, so
            // it is kept.
            if (ok || out[0] != '\0') {
                tokens.push_back(out);
            }
            if (!ok) {
                if (lastOk != nullptr) {
                    *lastOk = false;
                }
                break;
            }
        }
        return tokens;
    }
    void TearDown() override
    {
        if (file != nullptr) {
            std::fclose(file);
        }
        TempDirTest::TearDown();
    }
    FILE* file = nullptr;
};

TEST_F(TextFileTest, TokenKindsCommentsAndTerminators)
{
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // The cases show that ';' directly after a word ends the word, but after whitespace starts a
    // comment to the end of the line. They also show that '=' separates, that an unclosed quote
    // ends at the newline, and that NUL bytes act as whitespace.
    const Case cases[] = {
        {"Tex \"Wall.tga\" ; a comment\n", {"Tex", "Wall.tga"}},
        {"a=b", {"a", "b"}},
        {"a;x", {"a", "x"}},
        {"a ;x\n\"b c\"", {"a", "b c"}},
        {"-1.5 x_y.z {", {"-1.5", "x_y.z", "{"}},
        {"\"open\nnext", {"open", "next"}},
        {"\r\n\t\v\f  word\r\n", {"word"}},
        {std::string("a\0\0b ", 5), {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
        // Tokens reopens the file for every case, so the previous handle is closed and cleared
        // here.
        std::fclose(file);
        file = nullptr;
    }
}

TEST_F(TextFileTest, WordAtTheEndOfTheFileIsKeptWithFalse)
{
    Open("last");
    char out[kTextFileTokenSize];
    EXPECT_FALSE(ReadToken(file, out, sizeof(out)));
    EXPECT_STREQ(out, "last");
    // Once the end has been reported, later calls give false with an empty buffer.
    EXPECT_FALSE(ReadToken(file, out, sizeof(out)));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(ReadToken(nullptr, out, sizeof(out)));
    EXPECT_FALSE(ReadToken(file, nullptr, 10));
}

TEST_F(TextFileTest, OverlongTokensAreCutAndConsumedWhole)
{
    const std::string word(600, 'w');
    const std::string quoted = "\"" + std::string(600, 'q') + "\"";
    Open(word + " " + quoted + " after");
    char out[kTextFileTokenSize];
    ASSERT_TRUE(ReadToken(file, out, sizeof(out)));
    // The word is cut to kTextFileTokenSize - 1 characters, but the rest is consumed, so the next
    // read starts at the quoted token.
    EXPECT_EQ(std::string(out), std::string(kTextFileTokenSize - 1, 'w'));
    ASSERT_TRUE(ReadToken(file, out, sizeof(out)));
    EXPECT_EQ(std::string(out), std::string(kTextFileTokenSize - 1, 'q'));
    ReadToken(file, out, sizeof(out));
    EXPECT_STREQ(out, "after");
    std::fclose(file);
    // The typed readers hold 96 characters; a long word must not overrun them.
    Open(std::string(600, '7') + " " + std::string(600, 'x') + " 3");
    // Six hundred sevens clamp to INT32_MAX.
    EXPECT_EQ(ReadTokenInt(file), INT32_MAX);
    // The 600 x's are not equal to "x", even after cutting.
    EXPECT_FALSE(ReadTokenIs(file, "x"));
    EXPECT_EQ(ReadTokenInt(file), 3);  // a last word cut off by the file's end still counts
}

TEST_F(TextFileTest, TypedReaders)
{
    Open("True 2 false true 0 12 -3.25 name ");
    EXPECT_FALSE(ReadTokenBool(file));  // not an exact "true", and StrToInt gives 0
    // "2" is not "true", but it converts to a nonzero integer, giving true.
    EXPECT_TRUE(ReadTokenBool(file));
    EXPECT_FALSE(ReadTokenBool(file));
    EXPECT_TRUE(ReadTokenBool(file));
    // "0" converts to zero, giving false.
    EXPECT_FALSE(ReadTokenBool(file));
    EXPECT_EQ(ReadTokenInt(file), 12);
    EXPECT_DOUBLE_EQ(ReadTokenFloat(file), -3.25);
    EXPECT_TRUE(ReadTokenIs(file, "name"));
    // A null name, a null file or a null stream gives false, 0 or 0.0.
    EXPECT_FALSE(ReadTokenIs(file, nullptr));
    EXPECT_FALSE(ReadTokenIs(nullptr, "name"));
    EXPECT_EQ(ReadTokenInt(nullptr), 0);
    EXPECT_EQ(ReadTokenFloat(nullptr), 0.0);
    EXPECT_FALSE(ReadTokenBool(nullptr));
}

}  // namespace
