// The two scripts of the data set run through the real program and the engine's script
// runner without a warning or an error.
#include <gtest/gtest.h>

#include <string>

#include "data_set_files.h"
#include "tests/support/e2e_support.h"

namespace data_test {
namespace {

TEST(DataSetE2e, StartUpScriptStartsTheEngineCleanly)
{
    e2e::Sandbox box;
    CopyDataSet(box.Root());
    const e2e::RunResult run = e2e::RunQuorvex(box, e2e::RunOptions{.maxFrames = 30});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(e2e::FindLine(e2e::LogLines(run.log), "Velnor - Quorvex Engine Start {"), 0) << run.log;
    EXPECT_EQ(Complaints(run.log), "") << run.log;
    // "Graphics.cfg" belongs beside the scripts.
    EXPECT_TRUE(fs::exists(box.Root() / "Data/System/Graphics.cfg"));
}

}  // namespace
}  // namespace data_test
