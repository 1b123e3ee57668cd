/*
 * Tests the engine's path records. AddPath resolves a directory against the start-up directory and
 * records it under an id and a name; it makes the last level when only that level's parent exists,
 * and it leaves the working directory unchanged. Lookups and directory changes by id or by name
 * fall back to the start-up directory when no record matches, and ChangeDirectory reports each
 * outcome as a result and a log line.
 */
#include "tests/support/engine_fixture.h"

namespace engine_test {
namespace {

using EnginePaths = EngineFixture;

TEST_F(EnginePaths, RegisteredPathsResolveAndLookupsFallBack)
{
    fs::create_directories(root_ / "Data" / "System");
    GameEngine* engine = MakeEngine();

    engine->AddPath("Data\\System", kPathScripts, "Scripts");
    // AddPath leaves the working directory where it was.
    EXPECT_EQ(Cwd(), root_.string());
    // "Data" exists, "Data\Music" does not: that one level is made and recorded.
    engine->AddPath("Data\\Music", kPathMusic, "Music");
    EXPECT_EQ(Cwd(), root_.string());
    EXPECT_TRUE(fs::is_directory(root_ / "Data" / "Music"));
    EXPECT_EQ(CountLogLines("Created data directory Data\\Music"), 1) << Log();

    EXPECT_EQ(std::string(engine->GetPathById(kPathMusic)), (root_ / "Data" / "Music").string());
    // No AddPath was made for kPathApp, and it resolves to the start-up directory.
    EXPECT_EQ(std::string(engine->GetPathById(kPathApp)), root_.string());

    engine->ChangeDirByName("scripts");  // case is ignored
    EXPECT_EQ(Cwd(), (root_ / "Data" / "System").string());
    engine->ChangeDirByName("Working");  // no record: the start-up directory
    EXPECT_EQ(Cwd(), root_.string());
    engine->ChangeDirById(kPathScripts);
    engine->ChangeDirById(kPathModels);  // no record for models
    EXPECT_EQ(Cwd(), root_.string());
    // A null name also ends at the start-up directory.
    engine->ChangeDirByName(nullptr);
    EXPECT_EQ(Cwd(), root_.string());

    // The newer record of an id wins.
    fs::create_directories(root_ / "Other");
    engine->AddPath("Other", kPathMusic, "Music");
    // The name lookup ignores case here too.
    EXPECT_EQ(std::string(engine->GetPathByName("MUSIC")), (root_ / "Other").string());
}

TEST_F(EnginePaths, BaseWithoutDataMakesNoRecord)
{
    GameEngine* engine = MakeEngine();
    engine->AddPath("Data\\System", kPathScripts, "Scripts");
    EXPECT_EQ(Cwd(), root_.string());
    EXPECT_FALSE(fs::exists(root_ / "Data"));  // a missing parent is not created
    // With no record, the id lookup falls back to the start-up directory and the name lookup finds
    // nothing.
    EXPECT_EQ(std::string(engine->GetPathById(kPathScripts)), root_.string());
    EXPECT_EQ(engine->FindPathByName("Scripts"), nullptr);
    EXPECT_EQ(CountLogLines("WARNING : Failed to find path Data\\System"), 2) << Log();
}

TEST_F(EnginePaths, ChangeDirectoryReportsEachOutcome)
{
    GameEngine* engine = MakeEngine();
    EXPECT_FALSE(engine->ChangeDirectory(nullptr));
    EXPECT_FALSE(engine->ChangeDirectory("no such dir"));
    // An existing directory succeeds; each of the two failures above leaves its own log line,
    // checked below.
    EXPECT_TRUE(engine->ChangeDirectory(root_.c_str()));
    const std::string log = Log();
    EXPECT_NE(log.find("ChDir Invalid Paramenters"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to find path no such dir"), std::string::npos) << log;
}

}  // namespace
}  // namespace engine_test
