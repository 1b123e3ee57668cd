// A frame of the scene flushed to an 800 x 600 software back buffer: the overlay (400 text
// glyphs, 200 sprites, 100 lines) and the world (2,000 lit triangles under fog), each queued
// and drawn by SceneManager::Frame. Ends with one "NAME frame: N us" line each (medians).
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
#include "materials/material_class.h"
#include "materials/material_joins.h"
#include "materials/material_manager.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/scene_joins.h"
#include "scene/scene_manager.h"

namespace {

namespace fs = std::filesystem;

struct SceneWorld {
    GameEngine* engine = nullptr;
    MaterialClass* font = nullptr;
    MaterialClass* sprite = nullptr;
};

SceneWorld& World()
{
    static SceneWorld world = [] {
        SceneWorld w;
        const fs::path root = fs::temp_directory_path() / "quorvex-bench-scene";
        fs::create_directories(root / "config");
        setenv("QUORVEX_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        fs::current_path(root);
        InstallMaterialJoins(g_managerJoins);
        InstallSceneJoins(g_managerJoins);
        w.engine = new GameEngine(reinterpret_cast<HINSTANCE>(1), false, "Bench");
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
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &w.engine->device);
        w.engine->direct3D = d3d;
        w.engine->device->GetDeviceCaps(&w.engine->deviceCaps);
        w.engine->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        MaterialManager* materials = w.engine->materialManager;
        materials->MakeBlank();
        TextureClass* glyphs = materials->CreateSolidTexture(128, 192, "font.tga", 255, 255, 255, 200);
        w.font = materials->CreateMaterial(glyphs);
        w.font->SetFontGrid(16.0f, 16.0f);
        w.sprite = materials->CreateSolidMaterial(32, 32, "sprite.tga", 255, 128, 0, 128);
        w.engine->cameraManager->currentCamera->Update(0.016f);
        return w;
    }();
    return world;
}

void OverlayFrame(benchmark::State& state)
{
    SceneWorld& w = World();
    SceneManager* scene = w.engine->sceneManager;
    scene->SetFont(w.font);
    for (auto _ : state) {
        for (int line = 0; line < 20; ++line) {
            scene->DrawTextLiteral(10.0f, 10.0f + (float)line * 18.0f, 16.0f, "Score 0012345 Lives3");
        }
        for (int i = 0; i < 200; ++i) {
            scene->DrawSprite((float)(i % 20) * 38.0f, 300.0f + (float)(i / 20) * 28.0f, 0.0f, w.sprite, 255, 255, 255,
                              255, i % 4, -1.0f);
        }
        for (int i = 0; i < 100; ++i) {
            scene->DrawLine(0.0f, (float)i * 6.0f, 800.0f, 600.0f - (float)i * 6.0f, 0, 255, 0, 255);
        }
        w.engine->device->BeginScene();
        scene->Frame();
        w.engine->device->EndScene();
    }
}

void WorldFrame(benchmark::State& state)
{
    SceneWorld& w = World();
    SceneManager* scene = w.engine->sceneManager;
    scene->SetFog(40, 40, 80, 3, 10.0f, 30.0f);
    for (auto _ : state) {
        scene->AddPointLight(0.0f, 3.0f, 0.0f, 1.0f, 0.8f, 0.6f, 40.0f);
        scene->AddPointLight(4.0f, 3.0f, 4.0f, 0.2f, 0.4f, 1.0f, 40.0f);
        for (int i = 0; i < 2000; ++i) {
            const float x = (float)(i % 50) * 0.4f - 10.0f;
            const float z = (float)(i / 50) * 0.4f - 8.0f;
            WorldVertex a = {x, 0.0f, z, 0, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
            WorldVertex b = {x + 0.4f, 0.0f, z + 0.4f, 0, 1, 0, 0xFFFFFFFFu, 0, 1, 1, 0, 0};
            WorldVertex c = {x + 0.4f, 0.0f, z, 0, 1, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0};
            scene->AddWorldTriangle(&a, &b, &c, nullptr, &Matrix4::kIdentity);
        }
        w.engine->device->BeginScene();
        scene->Frame();
        w.engine->device->EndScene();
    }
}

BENCHMARK(OverlayFrame)->Name("overlay")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrame)->Name("world")->Repetitions(5)->Unit(benchmark::kMicrosecond);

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
    benchmark::Shutdown();
    return 0;
}
