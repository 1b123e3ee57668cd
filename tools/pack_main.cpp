// Writes the game's texture pack with the engine's own pack writer:
//   quorvex_pak TEXTURE_DIR WORK_DIR PACK_SCRIPT
// runs PACK_SCRIPT (its "Materials" block loads the TGA files of TEXTURE_DIR and saves the
// pack there) on the headless host, with WORK_DIR as its working and configuration
// directory. Ends with a non-zero code when the script fails or the log has a complaint.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "materials/material_manager_hooks.h"
#include "platform/win32/windows.h"

#include <unistd.h>

namespace {

const char kScriptCopy[] = "GraphicsPak.dat";

// The whole of a small text file, terminated; null when it cannot be read.
std::unique_ptr<char[]> ReadText(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    std::unique_ptr<char[]> text;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= 0 && size < (1L << 20) && std::fseek(file, 0, SEEK_SET) == 0) {
            text.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
            if (text != nullptr &&
                std::fread(text.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
                text[size] = 0;
            } else {
                text.reset();
            }
        }
    }
    std::fclose(file);
    return text;
}

// Warnings and errors in the log the run left, printed; their number.
int ReportComplaints(const char* logPath)
{
    FILE* file = std::fopen(logPath, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvex_pak: no log at %s\n", logPath);
        return 1;
    }
    int complaints = 0;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const char* text = line;
        while (*text == ' ') {
            ++text;
        }
        if (std::strncmp(text, "WARNING", 7) == 0 || std::strncmp(text, "ERROR", 5) == 0) {
            std::fprintf(stderr, "quorvex_pak: %s", text);
            ++complaints;
        }
    }
    std::fclose(file);
    return complaints;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: quorvex_pak TEXTURE_DIR WORK_DIR PACK_SCRIPT\n");
        return 2;
    }
    const char* textureDir = argv[1];
    const char* workDir = argv[2];
    std::unique_ptr<char[]> script = ReadText(argv[3]);
    if (script == nullptr) {
        std::fprintf(stderr, "quorvex_pak: cannot read %s\n", argv[3]);
        return 1;
    }
    // The script runs as a file (the loader drops its comments), from a copy in the work
    // directory, where no compiled copy of an older text may stand in for it.
    if (chdir(workDir) != 0) {
        std::fprintf(stderr, "quorvex_pak: cannot enter %s\n", workDir);
        return 1;
    }
    std::remove("GraphicsPak.Quib");
    FILE* copy = std::fopen(kScriptCopy, "wb");
    const size_t length = std::strlen(script.get());
    if (copy == nullptr || std::fwrite(script.get(), 1, length, copy) != length || std::fclose(copy) != 0) {
        std::fprintf(stderr, "quorvex_pak: cannot write %s in %s\n", kScriptCopy, workDir);
        return 1;
    }
    // No window and no store of the user's: everything stays in the work directory.
    setenv("QUORVEX_HOST", "headless", 1);
    setenv("QUORVEX_CONFIG_DIR", workDir, 1);

    InstallMaterialManagerHooks(g_managerHooks);
    GameEngine* engine = new (std::nothrow) GameEngine(GetModuleHandleA(nullptr), true, "Velnor");
    if (engine == nullptr) {
        std::fprintf(stderr, "quorvex_pak: out of memory\n");
        return 1;
    }
    engine->AddPath(workDir, kPathScripts, "Scripts");
    engine->AddPath(textureDir, kPathTextures, "Textures");
    engine->ChangeDirById(kPathScripts);
    const bool ran = engine->RunScriptFile(kScriptCopy);
    engine->ChangeDirById(kPathApp);
    engine->Shutdown();
    delete engine;
    g_managerHooks = {};

    char logPath[1024];
    std::snprintf(logPath, sizeof logPath, "%s/SystemLog.txt", workDir);
    const int complaints = ReportComplaints(logPath);
    if (!ran || complaints > 0) {
        std::fprintf(stderr, "quorvex_pak: the pack script failed (see %s)\n", logPath);
        return 1;
    }
    return 0;
}
