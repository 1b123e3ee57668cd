/*
 * Tests MessageManager, a queued log that writes lines to SystemLog.txt in the test's temporary
 * directory. The fixture installs a quit hook so an error's quit request is counted instead of
 * acted on, and removes the hook afterwards. Constructing a manager makes it the one the global
 * Log* forms use. Open sets the priority threshold and whether a file is written, and queues the
 * start line. Lines are written on Flush, when the queue fills, or at once for an error, with
 * indentation, priority filtering, section gating and callbacks applied along the way.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/message_manager.h"
#include "tests/support/fake_script.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts quit requests; SetUp resets it for each test.
int g_quits = 0;
void CountQuit(void*)
{
    ++g_quits;
}

class MessageManagerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_quits = 0;
        SetQuitHook(CountQuit, nullptr);
    }
    void TearDown() override
    {
        SetQuitHook(nullptr, nullptr);
        TempDirTest::TearDown();
    }
    std::string Log() { return ReadAll("SystemLog.txt"); }
};

TEST_F(MessageManagerTest, FileStartsWithTheStartLineAndIndentsPlainLines)
{
    MessageManager log;
    // The constructor registers the instance in g_messageManager.
    EXPECT_EQ(g_messageManager, &log);
    log.Open(1, true);
    log.Log("first");
    // Each indent adds three spaces to the single leading space, so two indents give seven.
    log.Indent();
    log.Indent();
    log.Log("deeper %d", 2);
    log.LogWarning("careful");
    log.Outdent();
    log.Outdent();
    // A third outdent cannot go below the one-space base.
    log.Outdent();  // stays at one space
    log.Log("back");
    log.Flush();
    EXPECT_EQ(Log(), " Log File Started\n\n"
                     " first\n"
                     "       deeper 2\n"
                     "       WARNING : careful\n"
                     " back\n");
    EXPECT_EQ(log.WarningCount(), 1);
}

TEST_F(MessageManagerTest, IndentStopsBelow254)
{
    MessageManager log;
    for (int i = 0; i < 200; ++i) {
        log.Indent();
    }
    // 1 + 3 × 84 = 253, and one more step would pass 253, so indentation stops there.
    EXPECT_EQ(log.IndentWidth(), 253);
    EXPECT_EQ(std::string(log.indentText), std::string(253, ' '));
}

TEST_F(MessageManagerTest, PriorityThresholdDropsOnlyHigherLevels)
{
    MessageManager log;
    log.Open(1, true);
    // Levels above the threshold given to Open are dropped; equal, lower and negative levels are
    // written.
    log.LogPriority(2, "two");
    log.LogPriority(1, "one");
    log.LogPriority(0, "zero");
    log.LogPriority(-4, "negative");
    log.Log("plain");
    // Null text writes nothing.
    log.LogPriority(1, nullptr);
    log.Log(nullptr);
    log.Flush();
    EXPECT_EQ(Log(), " Log File Started\n\n one\n zero\n negative\n plain\n");
}

TEST_F(MessageManagerTest, OutsideTextIsWrittenAsItStandsAndLongLinesAreCut)
{
    MessageManager log;
    log.Open(1, true);
    // Text passed through %s is written as it stands, percent signs included.
    log.Log("%s", "100% %s %n done");
    for (int i = 0; i < 90; ++i) {
        log.Indent();
    }
    const std::string word(600, 'w');
    log.Log("%s", word.c_str());
    log.LogWarning("%s", word.c_str());
    log.LogError("%s", word.c_str());
    const std::string text = Log();
    EXPECT_NE(text.find(" 100% %s %n done\n"), std::string::npos);
    // Every line fits an entry (511 characters with its line feed) and ends with a line feed.
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start + 1, 511u);
        start = end + 1;
        ++lines;
    }
    // The six lines are the start line, the blank line, the percent line and the three long ones.
    // Long lines are cut rather than split over several lines.
    EXPECT_EQ(lines, 6);
    // Warnings keep the indent, and errors start at column 0.
    EXPECT_NE(text.find(std::string(253, ' ') + "WARNING : www"), std::string::npos);
    EXPECT_NE(text.find("\nERROR : www"), std::string::npos);
}

TEST_F(MessageManagerTest, TheLineThatMeetsAFullQueueFlushesTheOthersFirst)
{
    MessageManager log;
    log.Open(1, true);
    // Open queued the start line, so 127 more lines fill the queue at 128 entries without writing
    // anything.
    for (int i = 1; i < 128; ++i) {
        log.Log("line %d", i);
    }
    EXPECT_EQ(log.QueueCount(), 128);
    EXPECT_EQ(Log(), "");
    // The 128th line finds the queue full, so the queued lines are written first and it becomes
    // the only entry.
    log.Log("line 128");
    EXPECT_EQ(log.QueueCount(), 1);
    const std::string text = Log();
    EXPECT_NE(text.find(" line 127\n"), std::string::npos);
    EXPECT_EQ(text.find("line 128"), std::string::npos);
}

TEST_F(MessageManagerTest, ErrorIsWrittenAtOnceClosesTheLogAndRequestsTheQuit)
{
    MessageManager log;
    log.Open(1, true);
    log.Log("before");
    // An error is written at once, closes the file and requests a quit. Later lines and errors are
    // ignored, and no second quit is requested.
    log.LogError("bad %s", "thing");
    EXPECT_EQ(g_quits, 1);
    EXPECT_FALSE(log.IsFileOpen());
    log.Log("after");
    log.LogError("again");
    log.Flush();
    EXPECT_EQ(Log(), " Log File Started\n\n before\nERROR : bad thing\n");
    EXPECT_EQ(g_quits, 1);
}

TEST_F(MessageManagerTest, WithoutAFileNothingIsWrittenAndErrorsDoNotQuit)
{
    int callbacks = 0;
    // The lambdas capture nothing, so they reach the counter through a static.
    static int* counter = nullptr;
    counter = &callbacks;
    MessageManager log;
    // With no file nothing is queued, errors do not quit and callbacks never run.
    log.Open(1, false);
    log.LogError("lost");
    log.LogCallback([] { ++*counter; }, "cb");
    log.Flush();
    EXPECT_EQ(g_quits, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(std::filesystem::exists("SystemLog.txt"));
    EXPECT_EQ(log.QueueCount(), 0);
}

TEST_F(MessageManagerTest, UnopenableFileLeavesTheLogHarmless)
{
    MessageManager log;
    // A path that cannot be opened leaves the file closed, and a later error requests no quit.
    log.Open(1, true, "missing-dir/SystemLog.txt");
    EXPECT_FALSE(log.IsFileOpen());
    log.LogError("nobody hears");
    EXPECT_EQ(g_quits, 0);
}

TEST_F(MessageManagerTest, NullFormatsStillCountForWarningsAndErrors)
{
    MessageManager log;
    log.Open(1, true);
    log.LogWarning(nullptr);
    log.Flush();
    EXPECT_EQ(log.WarningCount(), 1);
    // A null warning or error writes no text, but the warning is still counted and the error still
    // quits.
    log.LogError(nullptr);
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(Log(), " Log File Started\n\n");
}

TEST_F(MessageManagerTest, CallbacksRunAtTheFlushAndMayLog)
{
    static MessageManager* manager = nullptr;
    static int runs = 0;
    runs = 0;
    MessageManager log;
    manager = &log;
    log.Open(1, true);
    // Callbacks run in queue order during Flush. A line logged from one is written in the same
    // flush, after that callback's own text, and a null text runs the callback without writing
    // anything.
    log.LogCallback(
        [] {
            ++runs;
            manager->Log("from callback");
        },
        "with text");
    log.LogCallback([] { ++runs; }, nullptr);
    EXPECT_EQ(runs, 0);
    log.Flush();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(log.QueueCount(), 0);
    EXPECT_EQ(Log(), " Log File Started\n\n with text\n from callback\n");
}

TEST_F(MessageManagerTest, SectionsGateLinesAndStack)
{
    MessageManager log;
    log.Open(1, true);
    // Adding a section logs it, and adding a name again returns the existing section.
    ASSERT_NE(log.AddSection("Texture Loader"), nullptr);
    ASSERT_NE(log.AddSection("3ds Loader"), nullptr);
    EXPECT_EQ(log.AddSection("3ds Loader"), log.FindSection("3ds Loader"));
    EXPECT_EQ(log.SectionCount(), 2);
    log.BeginSection("Texture Loader");
    log.Log("texture line");
    log.BeginSection("3ds Loader");
    // Depth is the section's position on the stack, 2 for the second one begun.
    EXPECT_EQ(log.FindSection("3ds Loader")->depth, 2u);
    // Beginning a section already on the stack changes nothing, so the inner one stays current.
    log.BeginSection("Texture Loader");  // already on the stack: nothing
    EXPECT_EQ(log.CurrentSection(), log.FindSection("3ds Loader"));
    // A disabled current section drops plain and priority lines but lets warnings through.
    log.DisableSection("3ds Loader");
    log.Log("dropped");
    log.LogPriority(0, "dropped too");
    log.LogWarning("warnings pass");
    // EndSection pops back to the outer section, and popping the last one leaves no current
    // section.
    log.EndSection();
    EXPECT_EQ(log.CurrentSection(), log.FindSection("Texture Loader"));
    log.Log("texture again");
    log.EndSection();
    EXPECT_EQ(log.CurrentSection(), nullptr);
    log.Log("outside");
    log.Flush();
    EXPECT_EQ(Log(), " Log File Started\n\n"
                     " Message Section Added - Texture Loader\n"
                     " Message Section Added - 3ds Loader\n"
                     " texture line\n"
                     " WARNING : warnings pass\n"
                     " texture again\n"
                     " outside\n");
}

TEST_F(MessageManagerTest, SixtyFifthSectionIsRefused)
{
    MessageManager log;
    log.Open(1, false);
    for (int i = 0; i < 64; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "s%d", i);
        ASSERT_NE(log.AddSection(name), nullptr);
    }
    // The table holds 64 sections; a 65th name is refused, but an existing one is still found.
    EXPECT_EQ(log.AddSection("one too many"), nullptr);
    EXPECT_NE(log.AddSection("s5"), nullptr);
    const std::string longName(100, 'n');
    // Reopening clears the table, so a new section fits, and its name keeps only the first 63
    // characters.
    log.Open(1, false);
    MessageSection* section = log.AddSection(longName.c_str());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::string(section->name), std::string(63, 'n'));
}

TEST_F(MessageManagerTest, ElapsedTimeFormsFollowTheLargestUnit)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {3725.5, "Time : 1 hours | 2 mins | 5.500 sec"},
        {65.0, "Time : 1 mins | 5.000 sec"},
        {3605.0, "Time : 1 hours | 0 mins | 5.000 sec"},
        {5.0, "Time : 5.000 sec"},
    };
    MessageManager log;
    log.Open(1, true);
    for (const Case& c : cases) {
        log.LogElapsed("Load", c.seconds);
    }
    // Labels are right-aligned in 30 columns, and longer ones are cut to 30 before " Time : ".
    log.LogElapsed("a label much longer than thirty characters", 1.0);
    log.Flush();
    const std::string text = Log();
    for (const Case& c : cases) {
        EXPECT_NE(text.find(std::string(" ") + std::string(26, ' ') + "Load " + c.expected + "\n"), std::string::npos)
            << c.expected;
    }
    EXPECT_NE(text.find(" a label much longer than thirt Time : 1.000 sec\n"), std::string::npos);
}

TEST_F(MessageManagerTest, MessagesBlockSetsPriorityAndEnablesSections)
{
    MessageManager log;
    log.Open(1, true);
    log.AddSection("Debug Info");
    {
        FakeScript script({"Priority", "3"});
        // A Priority block sets the threshold and returns the last token it read, the value.
        EXPECT_EQ(MessagesScriptBlock(&log, script.First()), script.tokens[1]);
        EXPECT_EQ(log.Priority(), 3);
    }
    {
        FakeScript script({"Enable", "Nowhere"});
        const int32_t queued = log.QueueCount();
        EXPECT_EQ(MessagesScriptBlock(&log, script.First()), script.tokens[1]);
        // An unknown section name is read without logging anything.
        EXPECT_EQ(log.QueueCount(), queued);
        FakeScript enable({"Enable", "Debug Info"});
        MessagesScriptBlock(&log, enable.First());
        // Enabling a section sets active to 1 and logs "Section Enabled".
        EXPECT_EQ(log.FindSection("Debug Info")->active, 1);
        FakeScript other({"Other"});
        // An unrecognised keyword comes back unread.
        EXPECT_EQ(MessagesScriptBlock(&log, other.First()), other.First());
    }
    log.Flush();
    EXPECT_EQ(Log(), " Log File Started\n\n"
                     " Message Section Added - Debug Info\n"
                     " Message Priority : 3\n"
                     " Section Enabled - Debug Info\n");
}

TEST_F(MessageManagerTest, ConvenienceFormsAreSafeWithoutALog)
{
    // Without a registered manager the global forms do nothing, and an error requests no quit.
    LogLine("nobody %d", 1);
    LogErrorLine("nobody");
    LogIndent();
    EXPECT_EQ(g_quits, 0);
    {
        MessageManager log;
        log.Open(1, true);
        LogIndent();
        LogLine("via %s", "global");
        LogOutdent();
        // Level 5 is above the threshold of 1, so this line is filtered out.
        LogPriorityLine(5, "filtered");
        LogWarningLine("w");
        log.Flush();
    }
    // Destroying the manager clears the global registration.
    EXPECT_EQ(g_messageManager, nullptr);
    EXPECT_EQ(Log(), " Log File Started\n\n    via global\n WARNING : w\n");
}

}  // namespace
