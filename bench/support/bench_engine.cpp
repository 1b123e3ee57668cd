/*
 * Builds a headless engine for the benchmarks. Settings and the working directory go to a fresh
 * folder under the temporary directory, and the material and scene manager hooks are installed
 * before the engine exists. The software device is then made, and one font material and the
 * current camera are prepared. The caller owns the returned engine and font; nothing here deletes
 * them.
 */
#include "bench/support/bench_engine.h"

#include <cstdlib>
#include <filesystem>

#include "bench/support/bench_device.h"
#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/scene_manager_hooks.h"

BenchEngine CreateBenchEngine(const char* folderName)
{
    namespace fs = std::filesystem;
    BenchEngine bench;
    const fs::path root = fs::temp_directory_path() / folderName;
    fs::create_directories(root / "config");
    setenv("QUORVEX_CONFIG_DIR", (root / "config").c_str(), 1);
    setenv("QUORVEX_HOST", "headless", 1);
    // The working directory moves too, so files the engine writes by relative path land in the
    // same folder.
    fs::current_path(root);
    // These must come before the GameEngine constructor, which reads g_managerHooks to create,
    // join and publish its managers.
    InstallMaterialManagerHooks(g_managerHooks);
    InstallSceneManagerHooks(g_managerHooks);
    GameEngine* engine = new GameEngine(reinterpret_cast<HINSTANCE>(1), false, "Bench");
    CreateBenchDevice(engine, 800, 600, true);
    // CreateBenchDevice fills only the device and the back-buffer fields, so the caps are read
    // here.
    engine->device->GetDeviceCaps(&engine->deviceCaps);
    engine->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    MaterialManager* materials = engine->materialManager;
    materials->MakeBlank();
    // A solid 128 x 192 texture, white at alpha 200, under the name font.tga, serves as the glyph
    // sheet.
    TextureClass* glyphs = materials->CreateSolidTexture(128, 192, "font.tga", 255, 255, 255, 200);
    bench.font = materials->CreateMaterial(glyphs);
    bench.font->SetFontGrid(16.0f, 16.0f);
    engine->cameraManager->currentCamera->Update(0.016f);
    bench.engine = engine;
    return bench;
}
