// A frame of play: the root state's background (twelve layers, spinners, effects), one game
// field updated and drawn, and the Scene Manager's flush into an 800 x 600 software back
// buffer. Ends with "play frame: N us" (the median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/game_field.h"
#include "materials/material_class.h"
#include "materials/material_joins.h"
#include "materials/material_manager.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/scene_joins.h"
#include "scene/scene_manager.h"

namespace {

namespace fs = std::filesystem;

const char* const kTextures[] = {
    "Background1.tga", "Background2.tga", "Background3.tga", "Background4.tga", "Background5.tga", "Background6.tga",
    "Cross.tga",       "Surface1.TGA",    "Centre.tga",      "Player.tga",      "Surround.tga",    "Highlight.tga",
    "Spinner1.tga",    "SmallLogo.tga",   "Pickup_S.tga",    "Pickup_M.tga",    "Pickup_FA.tga",   "Pickup_SL.tga",
    "Pickup_E.tga",    "Pickup_T.tga",    "Pickup_W.tga",    "Pickup_P.tga",
};

GameEngine* Engine()
{
    static GameEngine* engine = [] {
        const fs::path root = fs::temp_directory_path() / "quorvex-bench-game";
        fs::create_directories(root / "config");
        setenv("QUORVEX_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        fs::current_path(root);
        InstallMaterialJoins(g_managerJoins);
        InstallSceneJoins(g_managerJoins);
        GameEngine* e = new GameEngine(reinterpret_cast<HINSTANCE>(1), false, "Bench");
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 800;
        pp.BackBufferHeight = 600;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10)),
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &e->device);
        e->direct3D = d3d;
        e->device->GetDeviceCaps(&e->deviceCaps);
        e->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        e->frameTime = 1.0f / 60.0f;
        MaterialManager* materials = e->materialManager;
        materials->MakeBlank();
        TextureClass* glyphs = materials->CreateSolidTexture(128, 192, "font.tga", 255, 255, 255, 200);
        MaterialClass* font = materials->CreateMaterial(glyphs);
        font->SetFontGrid(16.0f, 16.0f);
        e->sceneManager->SetFont(font);
        for (const char* name : kTextures) {
            MaterialClass* m = materials->CreateSolidMaterial(64, 64, name, 200, 180, 160, 160);
            if (m != nullptr) m->blendMode = kBlendAlpha;
        }
        e->cameraManager->currentCamera->Update(0.016f);
        Random::Init();
        return e;
    }();
    return engine;
}

void PlayFrame(benchmark::State& state)
{
    GameEngine* engine = Engine();
    SceneManager* scene = engine->sceneManager;
    CoreState core;
    g_coreState = &core;
    core.LoadGameResources();
    core.backgroundOn = 1;
    core.spinnerOneOn = core.spinnerTwoOn = 1;
    core.RestartTimer();
    GameField* field = new GameField;
    field->SetRates(1.0f, 10.0f);
    field->Start(50.0f, 1.0, 500.0f);
    int frame = 0;
    for (auto _ : state) {
        if (field->IsFinished()) {
            delete field;
            field = new GameField;
            field->SetRates(1.0f, 10.0f);
            field->Start(50.0f, 1.0, 500.0f);
        }
        // A game that keeps moving out, with the background at level 3.
        field->SetCommand(++frame % 3 == 0 ? kFieldOutward : kFieldAdvance);
        field->Update();
        core.SetBackgroundTarget(3.0f, 1);
        core.Leave();
        core.Draw();
        field->Draw();
        engine->device->BeginScene();
        scene->Frame();
        engine->device->EndScene();
    }
    delete field;
    g_coreState = nullptr;
}

BENCHMARK(PlayFrame)->Name("play")->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Keeps each repetition's time per frame so the summary can print medians.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string key = run.run_name.function_name;
            times_[key].push_back(run.GetAdjustedRealTime());
            if (std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
        }
    }

    void PrintSummary()
    {
        std::cout << std::flush;
        for (const std::string& key : order_) {
            std::vector<double> v = times_[key];
            std::sort(v.begin(), v.end());
            const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
            std::printf("%s frame: %.0f us\n", key.c_str(), median);
        }
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    return 0;
}
