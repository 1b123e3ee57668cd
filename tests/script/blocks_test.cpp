/*
 * Tests how the script manager runs blocks: a handler registered by name, either at top level or
 * under a parent block, receives each statement's first token and returns the last token it used,
 * and the run goes on after that token. The fixture's Recorder is shared by all handlers and
 * collects what they were given, so each test checks a run by comparing one string. Other tests
 * cover registration limits, a begin handler, typed reads of tokens, variable declarations, and
 * pushing, popping and resetting layers.
 */
#include <string>

#include "script/script_manager.h"
#include "tests/support/archive_test_support.h"

namespace {

// Records every statement a handler receives as its first word.
struct Recorder {
    // Lets a handler read the arguments that follow its statement's token.
    ScriptManager* manager;
    std::string seen;
};

// The handler for every block that tests register. A null token means the tokens ran out and is
// recorded as "<end>". Any other token's word is appended, followed by the integer arguments for
// Pair and Set. The token it returns is the last one it read, so the manager carries on after the
// arguments and does not run them as statements.
QuibClass* Record(void* context, QuibClass* token)
{
    Recorder* recorder = static_cast<Recorder*>(context);
    if (token == nullptr) {
        recorder->seen += "<end>";
        return nullptr;
    }
    const char* text = token->value.TextOrNull();
    // A token without text, such as a number, is recorded as "?".
    recorder->seen += text != nullptr ? text : "?";
    recorder->seen += ' ';
    // "Pair" takes two, each read after the one before, as statements with several
    // arguments do.
    if (token->TokenIs("Pair")) {
        QuibClass* first = recorder->manager->NextToken(token, false);
        QuibClass* second = recorder->manager->NextToken(first, false);
        recorder->seen += std::to_string(recorder->manager->GetInt(first)) + " " +
                          std::to_string(recorder->manager->GetInt(second)) + " ";
        return second;
    }
    // "Set" takes one integer argument.
    if (token->TokenIs("Set")) {
        QuibClass* argument = recorder->manager->NextToken(token, false);
        recorder->seen += std::to_string(recorder->manager->GetInt(argument)) + " ";
        return argument;
    }
    return token;
}

// Marks in the record where a begin handler ran. It returns the token unchanged, so the brace
// after it is still handled as usual.
QuibClass* BeginMark(void* context, QuibClass* token)
{
    static_cast<Recorder*>(context)->seen += "[begin] ";
    return token;
}

}  // namespace

// Texts in memory have no line ends: ';' separates statements, as the loader makes of a
// file's lines.
class BlocksTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        manager = new ScriptManager;
        recorder.manager = manager;
        // Graphics is registered at top level and StartUp under it, so StartUp runs only inside an
        // active Graphics block. These two registrations also count towards the limit that
        // RegistrationRules fills.
        manager->AddCallback(Record, &recorder, "Graphics", nullptr);
        manager->AddCallback(Record, &recorder, "StartUp", "Graphics");
    }
    void TearDown() override
    {
        delete manager;
        ArchiveTest::TearDown();
    }
    ScriptManager* manager = nullptr;
    Recorder recorder;
};

TEST_F(BlocksTest, StatementsReachTheirHandlerInOrder)
{
    // The ';' separators and the braces of the block itself never reach the handler, which is why
    // only the words and the argument appear.
    EXPECT_TRUE(manager->RunText("Graphics {;One;Set 4;Three;};"));
    EXPECT_EQ(recorder.seen, "One Set 4 Three ");
    // The run logs each block as it opens and as it closes.
    const std::string text = LogText();
    EXPECT_NE(text.find(" Graphics {\n"), std::string::npos);
    EXPECT_NE(text.find(" } Graphics\n"), std::string::npos);
}

TEST_F(BlocksTest, NestingAndParents)
{
    struct Case {
        const char* script;
        const char* seen;
    } cases[] = {
        {"Graphics {;A;StartUp {;B;};C;}", "A B ; C "},  // the token after a '}' is a statement
        {"StartUp {;B;}", ""},                           // parent not active: passed over
        {"Graphics;{;A;}", ""},                          // '{' on the next line: not run at top level
        {"Graphics {;StartUp;{;B;};}", "; { B "},        // statements offered to the parent; its '}' ends the parent
        {"Graphics {;A", "A <end>"},                     // end of tokens: one null statement
    };
    for (const Case& c : cases) {
        // The recorder lives for the whole test, so each case starts from an empty record.
        recorder.seen.clear();
        manager->RunText(c.script);
        EXPECT_EQ(recorder.seen, c.seen) << c.script;
    }
}

TEST_F(BlocksTest, BlockOfItsOwnNameEndsTheParentChildren)
{
    // This is a third handler under Graphics. It runs only while a Graphics block is marked as
    // open.
    manager->AddCallback(Record, &recorder, "Inner", "Graphics");
    manager->RunText("Graphics {;Graphics {;X;};Inner {;Y;};}");
    // The inner Graphics unmarked the name, so Inner no longer runs: its words go to Graphics.
    EXPECT_EQ(recorder.seen, "X ; Inner { Y ");
}

TEST_F(BlocksTest, BeginHandlerRunsBeforeTheBrace)
{
    // The begin handler is attached to a block that is already registered, StartUp under Graphics.
    // It runs when that block starts and before its first statement, B.
    ASSERT_TRUE(manager->SetBeginHandler(BeginMark, "StartUp", "Graphics"));
    manager->RunText("Graphics {;StartUp {;B;};}");
    EXPECT_EQ(recorder.seen, "[begin] B ; ");
    // A begin handler for a name that was never registered is refused.
    EXPECT_FALSE(manager->SetBeginHandler(BeginMark, "Nothing", nullptr));
}

TEST_F(BlocksTest, WrongKindOfArgumentClearsTheOkFlag)
{
    // "foo" read as an integer gives 0 and clears the ok flag, so RunText reports failure even
    // though the statement was handled.
    EXPECT_FALSE(manager->RunText("Graphics {;Set foo;}"));
    EXPECT_EQ(recorder.seen, "Set 0 ");
    // A name made with #define is not accepted where Set reads an integer.
    EXPECT_FALSE(manager->RunText("#define Size 10;Graphics {;Set Size;}"));
    // A float is accepted where an integer is read: 2.9 is taken as 2 and the run succeeds.
    EXPECT_TRUE(manager->RunText("Graphics {;Set 2.9;}"));
}

TEST_F(BlocksTest, RegistrationRules)
{
    EXPECT_FALSE(manager->AddCallback(Record, &recorder, "StartUp", "Graphics"));
    EXPECT_TRUE(Logged("WARNING : Script callback Graphics.StartUp, already exists"));
    EXPECT_FALSE(manager->AddCallback(Record, &recorder, "Graphics", nullptr));
    EXPECT_TRUE(Logged("WARNING : Script callback Graphics, already exists"));
    EXPECT_FALSE(manager->AddCallback(Record, &recorder, nullptr, nullptr));
    // The fixture has already registered two handlers, so this loop starts at 2 and fills the
    // table to exactly kMaxCallbacks. The next call therefore finds the table full.
    for (int i = 2; i < ScriptManager::kMaxCallbacks; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%d", i);
        ASSERT_TRUE(manager->AddCallback(Record, &recorder, name, nullptr));
    }
    EXPECT_FALSE(manager->AddCallback(Record, &recorder, "Full", nullptr));
    EXPECT_TRUE(Logged("WARNING : Script callback, fialed to add Full, list full"));
}

TEST_F(BlocksTest, DeepNestingIsRefusedNotOverflowed)
{
    std::string script;
    // This makes 20000 nested openings and no closing brace. The manager refuses the run and logs
    // a warning; the test checks only the log.
    for (int i = 0; i < 20000; ++i) {
        script += "Graphics { ";
    }
    manager->RunText(script.c_str());
    EXPECT_TRUE(Logged("WARNING : Script block Graphics nested too deeply, not run"));
}

TEST_F(BlocksTest, TypedReads)
{
    manager->Compile("2.9 0 float x \"s\" true ( 1 , 2.5 , x ) ( 1 , 2.5 , x )");
    ASSERT_TRUE(manager->Begin());
    QuibClass* t = manager->CurrentLayer()->first;
    // GetInt truncates 2.9 to 2.
    EXPECT_EQ(manager->GetInt(t), 2);
    // The literal 0 reads as false and leaves the ok flag set.
    EXPECT_FALSE(manager->GetBool(t->next));
    EXPECT_TRUE(manager->IsOk());
    // The keyword token float is not a string. It reads as null and clears the ok flag, which
    // stays cleared until SetOk sets it again.
    EXPECT_EQ(manager->GetString(t->next->next), nullptr);
    EXPECT_FALSE(manager->IsOk());
    manager->SetOk(true);
    // An identifier read as a string gives its own name.
    EXPECT_STREQ(manager->GetString(t->next->next->next), "x");
    EXPECT_STREQ(manager->GetString(t->next->next->next->next), "s");
    EXPECT_TRUE(manager->GetBool(t->next->next->next->next->next));
    EXPECT_TRUE(manager->IsLiteral(t));
    EXPECT_FALSE(manager->IsLiteral(t->next->next->next));
    // A null token reads as 0 and does not clear the ok flag.
    EXPECT_EQ(manager->GetInt(nullptr), 0);
    EXPECT_TRUE(manager->IsOk());

    QuibClass* open = t->next->next->next->next->next->next;
    float three[3] = {9, 9, 9};
    // The list is read from its '(' token and the closing ')' is returned. The x entry gives 0 and
    // clears the ok flag.
    QuibClass* close = manager->ReadFloatList(open, three, 3);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->code, kTokCloseParen);
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(three[1], 2.5f);
    EXPECT_EQ(three[2], 0.0f);
    EXPECT_FALSE(manager->IsOk());

    manager->SetOk(true);
    float two[2] = {9, 9};
    // This list has three entries but only two slots. The first two are stored, the closing
    // parenthesis is still returned, and the ok flag stays set.
    close = manager->ReadFloatList(close->next, two, 2);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(two[1], 2.5f);
    EXPECT_TRUE(manager->IsOk());
}

TEST_F(BlocksTest, VariablesAndDeclarations)
{
    manager->Compile("int count = 5 string name float f bool b int");
    StructNode* variable = nullptr;
    QuibClass* t = manager->CurrentLayer()->first;
    // DeclareVariable adds a variable typed by the keyword and named by the next token. It returns
    // the token after the name, here the '='.
    QuibClass* after = manager->DeclareVariable(t, &variable);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->value.type, kDataInt);
    EXPECT_EQ(after->code, kTokAssign);
    EXPECT_EQ(manager->FindVariable("count", nullptr), variable);
    // A name that is already declared cannot be added again.
    EXPECT_EQ(manager->AddVariable("count", nullptr), nullptr);

    // The token after '=' is 5, and the one after that is the string keyword.
    QuibClass* stringKeyword = after->next->next;
    manager->DeclareVariable(stringKeyword, &variable);
    ASSERT_NE(variable, nullptr);
    EXPECT_STREQ(variable->value.GetString(), "");

    QuibClass* last = manager->CurrentLayer()->last;
    // The trailing int keyword has no name after it, so the same token comes back and variable is
    // set to null.
    EXPECT_EQ(manager->DeclareVariable(last, &variable), last);
    EXPECT_EQ(variable, nullptr);
    EXPECT_TRUE(Logged("ERROR : Script : decleration missing identifier"));
}

TEST_F(BlocksTest, LayersPushPopAndReset)
{
    // The root layer cannot be popped, and it stays the current layer.
    EXPECT_FALSE(manager->PopLayer(false));
    EXPECT_EQ(manager->CurrentLayer(), manager->RootLayer());
    ScriptLayer local;
    ASSERT_TRUE(manager->PushLayer(&local));
    manager->Compile("a b");
    EXPECT_EQ(local.count, 2u);
    // Passing true empties the popped layer, as its count of 0 shows, although the call returns
    // false here.
    EXPECT_FALSE(manager->PopLayer(true));
    EXPECT_EQ(local.count, 0u);
    ASSERT_TRUE(manager->PushLayer(&local));
    manager->Compile("c");
    // Reset returns to the root layer and also empties the layer that was still pushed.
    manager->Reset(false);
    EXPECT_EQ(manager->CurrentLayer(), manager->RootLayer());
    EXPECT_EQ(local.first, nullptr);
    // The callbacks survive a run's reset.
    EXPECT_NE(manager->FindCallback("Graphics", nullptr), nullptr);
}

// A script cut inside a statement: reading on past the last token gives no token (never the
// first one again), so the run ends instead of running the script into itself.
TEST_F(BlocksTest, AStatementCutShortEndsTheRun)
{
    struct Case {
        const char* script;
        const char* seen;
    } cases[] = {
        {"Graphics {;Pair", "Pair 0 0 "},
        {"Graphics {;Pair 7", "Pair 7 0 "},
        {"Graphics {;StartUp {;Pair", "Pair 0 0 <end>"},  // the end reaches the parent too
        {"Graphics {;Pair 1 2;}", "Pair 1 2 "},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty record, because the recorder is shared across cases.
        recorder.seen.clear();
        manager->RunText(c.script);
        EXPECT_EQ(recorder.seen, c.seen) << c.script;
    }
}
