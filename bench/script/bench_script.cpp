// A 1 MB script: tokenizing, compiling to ".Quib" and loading it back, in MB/s of text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "foundation/random.h"
#include "script/script_manager.h"

namespace {

// Built once. Lines are appended until the text reaches 1,000,000 characters, so it ends a little
// past 1 MB once the closing braces are added.
const std::string& ScriptText()
{
    static std::string text = [] {
        std::string script = "Graphics {\n   Materials {\n";
        int i = 0;
        while (script.size() < 1000000) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "      Mat \"Background_%05d\" { Texture \"Data/Textures/Layer_%05d.tga\" 1024 768 %d.5 }\n",
                          i, i, i % 10);
            script += line;
            ++i;
        }
        script += "   }\n}\n";
        return script;
    }();
    return text;
}

// Benchmarks write their files in a directory of their own.
void EnterScratchDirectory()
{
    // Runs once per process. If mkdtemp or chdir fails, the benchmarks write into the current
    // directory instead.
    static bool entered = [] {
        char pattern[] = "/tmp/quorvex-bench-script-XXXXXX";
        return mkdtemp(pattern) != nullptr && chdir(pattern) == 0;
    }();
    (void)entered;
}

// The 1 MB script as the file "Big.dat" in the scratch directory.
const std::string& WriteBigScript()
{
    EnterScratchDirectory();
    // Random::Init runs before the script is written and before any manager is created.
    Random::Init();
    const std::string& text = ScriptText();
    // If the file cannot be opened, nothing is written and the text is still returned.
    FILE* file = std::fopen("Big.dat", "wb");
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return text;
}

void BM_Tokenize(benchmark::State& state)
{
    ScriptManager manager;
    // A text in memory has no line ends (the file loader turns them into ';').
    std::string text = ScriptText();
    // Every line end becomes ';', matching what the file loader passes on.
    for (char& c : text) {
        if (c == '\n') {
            c = ';';
        }
    }
    for (auto _ : state) {
        manager.Compile(text.c_str());
        // Reset clears the compiled result, so every Compile starts from an empty manager.
        manager.Reset(false);
    }
    // Throughput is counted in source text bytes, 1 MB per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CompileToQuib(benchmark::State& state)
{
    const std::string& text = WriteBigScript();
    ScriptManager manager;
    for (auto _ : state) {
        // Removing the compiled file each time makes every LoadScript start with no "Big.Quib"
        // present.
        std::remove("Big.Quib");
        manager.LoadScript("Big.dat", false);
        manager.Reset(false);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadQuib(benchmark::State& state)
{
    const std::string& text = WriteBigScript();
    ScriptManager manager;
    // One untimed load with no "Big.Quib" present runs before the timed loop.
    std::remove("Big.Quib");
    manager.LoadScript("Big.dat", false);
    manager.Reset(false);
    for (auto _ : state) {
        // A failed load only records the error. The loop still goes on to Reset and the next
        // iteration.
        if (!manager.LoadScript("Big.dat", false)) {
            state.SkipWithError("the compiled script did not load");
        }
        manager.Reset(false);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileToQuib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQuib)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
