/*
 * Tests the script tokenizer by compiling short texts and comparing each result with a one-line
 * description of its token list. Describe walks the current layer's tokens from first along next
 * and writes each as a short "kind:text" word. Tokens compiles, describes and then resets the
 * shared manager, so every case starts again from a fresh state. The remaining tests load files
 * written by the fixture, or compile long texts, and check the tokens, the logged messages and the
 * error count.
 */
#include <filesystem>
#include <string>

#include "script/script_manager.h"
#include "tests/support/archive_test_support.h"

namespace {

// The tokens of a layer as "kind:text" words, with the code for operators and keywords.
std::string Describe(ScriptLayer* layer)
{
    // Words are joined by single spaces, and a space goes only before tokens after the first, so
    // an empty text describes as "".
    std::string out;
    for (QuibClass* token = layer->first; token != nullptr; token = token->next) {
        if (!out.empty()) {
            out += ' ';
        }
        DataClass& value = token->value;
        // Int, float, bool, separator and empty tokens have their own short forms. Every other
        // kind prints its numeric kind and text, for example "6:a" for a name or "0:hi" for a
        // quoted string.
        switch (token->kind) {
        case kTokenInt:
            out += "i:" + std::to_string(value.value.i);
            break;
        case kTokenFloat: {
            char number[32];
            // %g drops trailing zeros, so 1500.0 prints as "f:1500" and 0.015 as "f:0.015", as the
            // expected strings need.
            std::snprintf(number, sizeof number, "f:%g", static_cast<double>(value.value.f));
            out += number;
            break;
        }
        case kTokenBool:
            // A bool shows its code as well, so true gives "b:true/7".
            out += std::string("b:") + (value.value.b ? "true" : "false") + "/" + std::to_string(token->code);
            break;
        case kTokenSeparator:
            out += ";";
            break;
        case kTokenEmpty:
            out += "-";
            break;
        default:
            // A token without text prints "(null)", so a null pointer never reaches the string
            // concatenation.
            out += std::to_string(token->kind) + ":" + (value.TextOrNull() ? value.TextOrNull() : "(null)");
            // Only operators and keywords show their code. The cases show ',' and ':' with code
            // -1.
            if (token->kind == kTokenOperator || token->kind == kTokenKeyword) {
                out += "/" + std::to_string(token->code);
            }
        }
    }
    return out;
}

}  // namespace

class TokenizerTest : public ArchiveTest {
protected:
    std::string Tokens(const char* text)
    {
        // The layer is described before the reset, because the reset is what returns the manager
        // to a fresh state for the next text.
        manager.Compile(text);
        const std::string described = Describe(manager.CurrentLayer());
        manager.Reset(false);
        return described;
    }
    ScriptManager manager;
};

TEST_F(TokenizerTest, TextsAndTheTokensTheyGive)
{
    // Each case pairs a text with its description. "a;;;;b" shows a run of separators giving one,
    // "1e5" without a dot reads as int 1 then the name e5, and 99999999999 is held at the int32
    // limit 2147483647.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"Graphics {", "6:Graphics 7:{/23"},
        {"Graphics;{", "6:Graphics ; 7:{/23"},
        {"a;;;;b", "6:a ; 6:b"},
        {"1.5e3 1.5E-2 1.5e+ 1.5d3", "f:1500 f:0.015 f:1.5 f:1.5"},
        {"1e5", "i:1 6:e5"},
        {".5", "7:./25 i:5"},
        {"a-1 a - 1", "6:a i:-1 6:a 7:-/6 i:1"},
        {"\"hi\" 'hi' \"it's\"", "0:hi 0:hi 0:it's"},
        {"true false True", "b:true/7 b:false/8 6:True"},
        {"!| != ! => * / ^", "7:!|/17 7:!=/14 7:!/7 7:=/18 7:>/12 7:*/3 7://4 7:^/8"},
        {"<= >= < > == ++ -- & | [ ] ( ) } , :", "7:<=/9 7:>=/10 7:</11 7:>/12 7:==/13 7:++/1 7:--/2 7:&/15 7:|/16 "
                                                 "7:[/19 7:]/20 7:(/21 7:)/22 7:}/24 7:,/-1 7::/-1"},
        {"for while if else elif return int string float bool struct",
         "5:for/1 5:while/2 5:if/3 5:else/4 5:elif/5 5:return/6 5:int/9 5:string/10 5:float/11 5:bool/12 5:struct/14"},
        {"", ""},
        {"a $ b", "6:a 6:b"},
        {"x\x01y", "6:x"},
        {"99999999999 -99999999999", "i:2147483647 i:-2147483648"},
    };
    for (const Case& c : cases) {
        // The text is streamed after a failure so the failing case can be found.
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    }
}

TEST_F(TokenizerTest, SyntaxErrorsAreLoggedAsErrors)
{
    // Each bad text gives its expected tokens and exactly one logged error. For example "#ifdef A
    // x" without #endif gives no tokens at all.
    struct Case {
        const char* text;
        const char* tokens;
        const char* error;
    } cases[] = {
        {"2. x", "6:x", "ERROR : Syntax : unfinished float"},
        {"2.5ex", "6:x", "ERROR : Syntax : float missing exponent"},
        {"\"open", "0:open", "ERROR : Unexpected end of token : open"},
        {"#include 5", "i:5", "ERROR : Syntax : include failure"},
        {"#pragma once", "- 6:once", "ERROR : Syntax : Pragma"},
        {"#ifdef A x", "", "ERROR : #ifdef missing #endif"},
        {"#define A B;#define B 1;#ifndef A x", "6:B ; i:1 ;", "ERROR : #ifndef missing #endif"},
    };
    for (const Case& c : cases) {
        delete log;  // an error closes the log: a fresh one per case
        log = new MessageManager;
        log->Open(4, true, "test.log");
        // The count is taken before the text, so the check below means each bad text adds exactly
        // one error.
        const int32_t errors = manager.ErrorCount();
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
        EXPECT_TRUE(Logged(c.error)) << c.text;
        EXPECT_EQ(manager.ErrorCount(), errors + 1) << c.text;
    }
}

TEST_F(TokenizerTest, DefinesAndConditionals)
{
    // "#define Size 10;Size" keeps the definition's value token and turns the later use into a
    // name token with text 10. "#define A 1;#define A 2;A" shows that a second define of a name
    // leaves the first value in use.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"#define Size 10;Size", "i:10 ; 6:10"},
        {"#define Yes true;Yes", "b:true/7 ; b:true/7"},
        {"#define A 1;#define A 2;A", "i:1 ; i:2 ; 6:1"},
        {"#define X;X", "; 6:;"},
        {"#ifdef A;#ifdef B;#endif;x;#endif;y", "6:endif ; 6:x ; - ; 6:y"},
        {"#define A 1;#ifdef A;x;#endif", "i:1 ; 6:endif"},
        {"#define A B;#define B 1;#ifdef A;x;#endif", "6:B ; i:1 ; 6:B ; 6:x ; -"},
        {"#ifndef A;x;#endif", "6:A ; 6:x ; -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    }
}

TEST_F(TokenizerTest, LoaderDropsCommentsAndTurnsLinesIntoSeparators)
{
    // The // comment runs to the end of its line, even past a quote. The block comment joins b and
    // c with no separator, the blank lines give one separator, and the unclosed block swallows e.
    WriteFile("comments.dat", "a // note \"x\nb /* one\ntwo */ c\n\n\nd /* never closed\ne");
    ASSERT_TRUE(manager.LoadScript("comments.dat", true));
    EXPECT_EQ(Describe(manager.CurrentLayer()), "6:a ; 6:b 6:c ; 6:d");
}

TEST_F(TokenizerTest, IncludesCompileInPlaceAndRefuseCycles)
{
    WriteFile("inner.dat", "inner");
    // The included file's token takes the place of the directive, followed by an empty token,
    // between the outer lines.
    WriteFile("outer.dat", "before\n#include \"inner.dat\"\nafter");
    // A file that includes itself is refused with a warning, and the failed include is then logged
    // as an error.
    WriteFile("self.dat", "#include \"self.dat\"");
    ASSERT_TRUE(manager.LoadScript("outer.dat", true));
    EXPECT_EQ(Describe(manager.CurrentLayer()), "6:before ; 6:inner - ; 6:after");
    manager.Reset(false);
    ASSERT_TRUE(manager.LoadScript("self.dat", true));
    EXPECT_TRUE(Logged("WARNING : Script already open : self.dat"));
    EXPECT_TRUE(Logged("ERROR : Cannot Find File"));
}

TEST_F(TokenizerTest, OverlongTokensAreCut)
{
    // The 2000 characters form a single name token, which is cut to 511 characters with a log
    // line.
    std::string text(2000, 'a');
    manager.Compile(text.c_str());
    ASSERT_NE(manager.CurrentLayer()->first, nullptr);
    EXPECT_EQ(manager.CurrentLayer()->first->value.length, 511u);
    EXPECT_TRUE(Logged("token longer than 511 characters cut"));
}

// Each directive scans its operand, which may be a directive again: a long chain must not
// take the stack with it.
TEST_F(TokenizerTest, LongDirectiveChainsAreBounded)
{
    for (const char* directive : {"#define ", "#ifdef ", "#ifndef ", "#include "}) {
        std::string text;
        // Each directive repeated 20000 times nests each operand in the next one, so the tokenizer
        // must stop at its bound and log it instead of recursing 20000 deep.
        for (int i = 0; i < 20000; ++i) {
            text += directive;
        }
        text += "x";
        manager.Compile(text.c_str());
        // The reset makes each directive's chain compile on its own.
        manager.Reset(false);
        EXPECT_TRUE(Logged("directives nested more than")) << directive;
    }
    // A short chain still works as before.
    EXPECT_EQ(Tokens("#define A #define B 1;A B"), "i:1 ; 6:1 6:1");
}

// Only regular files are scripts: a directory reads as a huge size and no text. (An error
// closes the log, so the warning is looked at first.)
TEST_F(TokenizerTest, DirectoriesAndOversizedFilesAreNoScripts)
{
    FILE* big = std::fopen("Big.dat", "wb");
    ASSERT_NE(big, nullptr);
    // The file is extended without writing to it, to exactly one byte over kMaxScriptFileBytes.
    ASSERT_EQ(ftruncate(fileno(big), static_cast<off_t>(ScriptManager::kMaxScriptFileBytes + 1)), 0);
    std::fclose(big);
    EXPECT_FALSE(manager.OpenScript("Big.dat"));
    EXPECT_TRUE(Logged("larger than the script limit"));

    // Folder.dat is a directory despite its script-like name.
    ASSERT_TRUE(std::filesystem::is_directory(scratch.Dir("Folder.dat")));
    // The current directory, the root and a directory with a script name each fail to load and
    // raise the error count.
    for (const char* name : {".", "/", "Folder.dat"}) {
        const int32_t errors = manager.ErrorCount();
        EXPECT_FALSE(manager.LoadScript(name, false)) << name;
        EXPECT_GT(manager.ErrorCount(), errors) << name;
        manager.Reset(false);
    }
    WriteFile("Outer.dat", "a\n#include \".\"\n#include \"/\"\nb");
    const int32_t errors = manager.ErrorCount();
    EXPECT_TRUE(manager.LoadScript("Outer.dat", false));
    // The outer file still loads, and each include of a directory adds one error, so two in all.
    EXPECT_EQ(manager.ErrorCount(), errors + 2);
}
