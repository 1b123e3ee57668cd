#include "engine/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

void Record(char letter, const char* word)
{
    g_calls.push_back(std::string(1, letter) + "|" + word);
}

std::vector<std::string> Parse(const char* line, int* cut = nullptr)
{
    g_calls.clear();
    const int n = ParseCommandSwitches(Record, line);
    if (cut != nullptr) {
        *cut = n;
    }
    return g_calls;
}

using Calls = std::vector<std::string>;

TEST(CommandLine, SwitchGrammar)
{
    struct Case {
        const char* line;
        Calls expected;
    };
    const Case cases[] = {
        {"\"C:\\G\\Velnor.exe\"", {}},
        {"Velnor.exe", {}},
        {"Velnor.exe -", {}},
        {"Velnor.exe -T", {}},
        {"Velnor.exe -T   ", {}},
        {"Velnor.exe -t a.Dat /a b.Quib", {"T|a.Dat", "A|b.Quib"}},
        {"Velnor.exe -Tx.dat", {"T|x.dat"}},
        {"Velnor.exe -T a.dat x-yz", {"T|a.dat", "Y|z"}},
        {"Velnor.exe --T x", {"-|T"}},
        {"Velnor.exe /t\tx.Dat", {"T|x.Dat"}},
        {"\"C:\\My Games\\Velnor.exe\" -X y", {"X|y"}},
        // The program name itself never holds a switch.
        {"/usr/bin/quorvex", {}},
        {"-T", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.line), c.expected) << c.line;
    }
}

TEST(CommandLine, QuotedWordKeepsBlanksAndLosesQuotes)
{
    EXPECT_EQ(Parse("Velnor.exe -T \"C:\\My Dir\\a.Dat\""), (Calls{"T|C:\\My Dir\\a.Dat"}));
    EXPECT_EQ(Parse("\"Velnor.exe\"  -A \"/tmp/a-b/c d.Quib\" -T e.Dat"), (Calls{"A|/tmp/a-b/c d.Quib", "T|e.Dat"}));
    // A quote that never closes runs to the end of the line.
    EXPECT_EQ(Parse("q -T \"/tmp/open"), (Calls{"T|/tmp/open"}));
}

TEST(CommandLine, QuotedTextNeverStartsASwitch)
{
    // A document name such as "a -T other.dat" must not inject a second switch.
    EXPECT_EQ(Parse("\"quorvex\" -A \"x -T other.dat\""), (Calls{"A|x -T other.dat"}));
    EXPECT_EQ(Parse("\"quorvex\" \"/tmp/not-a-switch\""), Calls{});
}

// A word longer than the handler's buffer reaches it cut; the search for switches goes on
// from the first character left out (a quoted word's rest is still quoted text).
TEST(CommandLine, OverlongWordIsCutAndTheSearchGoesOn)
{
    const std::string fits(kCommandWordMax, 'b');
    const std::string cutA(kCommandWordMax, 'a');
    const struct {
        std::string line;
        Calls expected;
        int cut;
    } cases[] = {
        {"q -T " + fits, {"T|" + fits}, 0},
        {"q -T " + cutA + "aaaa -A ok", {"T|" + cutA, "A|ok"}, 1},
        // The rest of an unquoted word is searched: a '-' there starts a switch.
        {"q -T " + cutA + "x-Yz.Dat", {"T|" + cutA, "Y|z.Dat"}, 1},
        {"q -T \"" + cutA + " -A inside\" -A ok", {"T|" + cutA, "A|ok"}, 1},
        {"q -T \"" + fits + "\"", {"T|" + fits}, 0},
    };
    for (const auto& c : cases) {
        int cut = -1;
        EXPECT_EQ(Parse(c.line.c_str(), &cut), c.expected) << c.line.substr(c.line.size() - 20);
        EXPECT_EQ(cut, c.cut) << c.line.substr(c.line.size() - 20);
    }
}

TEST(CommandLine, NullHandlerOrLineIsHarmless)
{
    EXPECT_EQ(ParseCommandSwitches(nullptr, "q -T x"), 0);
    EXPECT_EQ(ParseCommandSwitches(Record, nullptr), 0);
}

// Two targets parse at once, each with its own calls: a target needs no state outside itself.
class RecordingTarget : public CommandSwitchTarget {
public:
    void OnSwitch(char letter, const char* word) override { calls.push_back(std::string(1, letter) + "|" + word); }
    Calls calls;
};

TEST(CommandLine, TargetsKeepTheirOwnSwitches)
{
    RecordingTarget first;
    RecordingTarget second;
    EXPECT_EQ(ParseCommandSwitches(first, "q -t a.Dat /a b.Quib"), 0);
    EXPECT_EQ(ParseCommandSwitches(second, "q -X y"), 0);
    EXPECT_EQ(first.calls, (Calls{"T|a.Dat", "A|b.Quib"}));
    EXPECT_EQ(second.calls, (Calls{"X|y"}));
    EXPECT_EQ(ParseCommandSwitches(first, nullptr), 0);
    EXPECT_EQ(first.calls.size(), 2u);
}

TEST(CommandLine, BuildFromArgumentsRoundTrips)
{
    struct Case {
        std::vector<const char*> argv;
        const char* line;
        Calls calls;
    };
    const Case cases[] = {
        {{"/opt/quorvex"}, "\"/opt/quorvex\"", {}},
        {{"q", "-T", "/tmp/my dir/a.Dat"}, "\"q\" -T \"/tmp/my dir/a.Dat\"", {"T|/tmp/my dir/a.Dat"}},
        {{"q", "-t", "a.Dat", "/a", "b.Quib"}, "\"q\" -t \"a.Dat\" /a \"b.Quib\"", {"T|a.Dat", "A|b.Quib"}},
        // An absolute path without a switch is no switch ("/tmp" is not "-t mp").
        {{"q", "/tmp/x.Dat"}, "\"q\" \"/tmp/x.Dat\"", {}},
        {{"q", "-Tx.dat"}, "\"q\" -Tx.dat", {"T|x.dat"}},
    };
    for (const Case& c : cases) {
        char line[256];
        ASSERT_TRUE(BuildCommandLine((int)c.argv.size(), c.argv.data(), line, sizeof line));
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(Parse(line), c.calls) << line;
    }
}

TEST(CommandLine, BuildLeavesOutWhatItCannotWrite)
{
    char line[32];
    const char* withQuote[] = {"q", "-T", "a\"b"};
    EXPECT_FALSE(BuildCommandLine(3, withQuote, line, sizeof line));
    EXPECT_STREQ(line, "\"q\" -T");

    const char* tooLong[] = {"q", "-T", "a-very-long-file-name-that-does-not-fit.Dat"};
    EXPECT_FALSE(BuildCommandLine(3, tooLong, line, sizeof line));
    EXPECT_STREQ(line, "\"q\" -T");
}

}  // namespace
