// The game's data set: how long the build takes to make it from nothing, how long the headless
// game takes from its start to its first presented frame on it, and how long the whole
// "Graphics.Pak" takes from its file to device textures. Ends with "data set build: N s",
// "start-up to first frame: N ms" and "graphics pak load: N ms" (medians).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_device.h"
#include "bench/support/median_summary_reporter.h"
#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path MakeTempDir()
{
    char pattern[] = "/tmp/quorvex-bench-data-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? fs::path(made) : fs::path();
}

// Every generated file goes, the folders stay; the build then makes the whole set again with
// the build's own commands, in parallel as a build does.
void DataSetBuild(benchmark::State& state)
{
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::string command = "cmake --build '" + std::string(QUORVEX_BUILD_DIR) + "' --target quorvex_data -j " +
                                std::to_string(jobs) + " > /dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        for (const char* tree : {QUORVEX_DATA_SET, QUORVEX_DATA_WORK}) {
            for (const auto& entry : fs::recursive_directory_iterator(tree, ignored)) {
                if (entry.is_regular_file()) {
                    fs::remove(entry.path(), ignored);
                }
            }
        }
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the data set did not build");
            return;
        }
    }
}

// One run of the game that the headless host closes after its first frame, which it also
// writes out: the time from the start to the moment the picture's file appears. The runs
// after the first load the compiled start-up script, as every start of an installed game does.
double SecondsToFirstFrame(const fs::path& dir)
{
    const fs::path shot = dir / "shots" / "frame-000001.png";
    std::error_code ignored;
    fs::remove(shot, ignored);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.push_back("QUORVEX_HOST=headless");
    env.push_back("QUORVEX_MAX_FRAMES=1");
    env.push_back("QUORVEX_CAPTURE=" + (dir / "shots").string());
    env.push_back("QUORVEX_CONFIG_DIR=" + (dir / "config").string());
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string binary = QUORVEX_BINARY;
    char* argv[] = {binary.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1.0;
    }
    // Bounded by the run itself: once it has ended the picture is there or never comes.
    double seconds = -1.0;
    int status = 0;
    for (;;) {
        if (fs::exists(shot, ignored)) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            waitpid(pid, &status, 0);
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void StartUpToFirstFrame(benchmark::State& state)
{
    const fs::path dir = MakeTempDir();
    std::error_code ignored;
    fs::copy(fs::path(QUORVEX_DATA_SET) / "Data", dir / "Data", fs::copy_options::recursive, ignored);
    fs::create_directories(dir / "config", ignored);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    fs::create_directories(dir / "shots", ignored);
    if (SecondsToFirstFrame(dir) < 0.0) {
        state.SkipWithError("the game did not run");
    } else {
        for (auto _ : state) {
            const double seconds = SecondsToFirstFrame(dir);
            if (seconds < 0.0) {
                state.SkipWithError("the game did not show its first frame");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
    fs::current_path(previous);
    fs::remove_all(dir, ignored);
}

void GraphicsPakLoad(benchmark::State& state)
{
    const fs::path dir = MakeTempDir();
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    setenv("QUORVEX_CONFIG_DIR", dir.c_str(), 1);
    setenv("QUORVEX_HOST", "headless", 1);
    g_managerHooks = {};
    InstallMaterialManagerHooks(g_managerHooks);
    GameEngine* engine = new GameEngine(reinterpret_cast<HINSTANCE>(1), false, "Velnor");
    CreateBenchDevice(engine, 64, 64, false);
    engine->backBufferFormat = D3DFMT_X8R8G8B8;
    const std::string pack = (fs::path(QUORVEX_DATA_SET) / "Data/Graphics/Textures/Graphics.Pak").string();
    for (auto _ : state) {
        FILE* file = std::fopen(pack.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("no Graphics.Pak in the data set");
            break;
        }
        engine->materialManager->ReadPak(file, pack.c_str());
        std::fclose(file);
    }
    engine->Shutdown();
    delete engine;
    g_managerHooks = {};
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

BENCHMARK(DataSetBuild)->Name("data set build")->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
BENCHMARK(StartUpToFirstFrame)
    ->Name("start-up to first frame")
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GraphicsPakLoad)->Name("graphics pak load")->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

// "NAME: N UNIT" from the real time per iteration.
class DataTimeReporter : public MedianSummaryReporter {
protected:
    bool Measure(const Run& run, double* value, std::string* unit) const override
    {
        *value = run.GetAdjustedRealTime();
        *unit = benchmark::GetTimeUnitString(run.time_unit);
        return true;
    }

    void PrintLine(const std::string& name, double median, const std::string& unit) const override
    {
        std::printf("%s: %.*f %s\n", name.c_str(), unit == "s" ? 1 : 0, median, unit.c_str());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    DataTimeReporter reporter;
    return RunWithSummary(argc, argv, reporter);
}
