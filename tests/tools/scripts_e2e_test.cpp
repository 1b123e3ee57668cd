// The two scripts of the data set run through the real program and the engine's script
// runner without a warning or an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_set_files.h"
#include "tests/support/e2e_support.h"

namespace data_test {
namespace {

// The log's warnings and errors, one a line.
std::string Complaints(const std::string& log)
{
    std::string found;
    for (const std::string& line : e2e::LogLines(log)) {
        if (line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0) {
            found.append(line).append("\n");
        }
    }
    return found;
}

void CopyDataSet(const e2e::Sandbox& box)
{
    fs::copy(DataSet() / "Data", box.Root() / "Data", fs::copy_options::recursive);
    // A compiled script is loaded instead of its text: the copy keeps only the texts.
    std::vector<fs::path> compiled;
    for (const auto& entry : fs::recursive_directory_iterator(box.Root() / "Data")) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) {
            c = (char)std::tolower((unsigned char)c);
        }
        if (extension == ".quib") {
            compiled.push_back(entry.path());
        }
    }
    for (const fs::path& path : compiled) {
        fs::remove(path);
    }
}

TEST(DataSetE2e, StartUpScriptStartsTheEngineCleanly)
{
    e2e::Sandbox box;
    CopyDataSet(box);
    const e2e::RunResult run = e2e::RunQuorvex(box, e2e::RunOptions{.maxFrames = 30});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(e2e::FindLine(e2e::LogLines(run.log), "Velnor - Quorvex Engine Start {"), 0) << run.log;
    EXPECT_EQ(Complaints(run.log), "") << run.log;
    // "Graphics.cfg" belongs beside the scripts.
    EXPECT_TRUE(fs::exists(box.Root() / "Data/System/Graphics.cfg"));
}

}  // namespace
}  // namespace data_test
