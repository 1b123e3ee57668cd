#pragma once
// An engine with the material and scene managers joined, a software device of a chosen size
// put in place of the one start-up would make (with start-up's default states), and helpers
// for fonts, sprites and reading pixels back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/manager_hooks.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "materials/texture_class.h"
#include "recording_device.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/scene_manager.h"
#include "scene/scene_manager_hooks.h"
#include "scene/sky_box_manager.h"
#include "tests/support/device_fixture.h"
#include "tests/support/engine_fixture.h"

namespace scene_test {

class SceneFixture : public engine_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_managerHooks = {};
        InstallMaterialManagerHooks(g_managerHooks);
        InstallSceneManagerHooks(g_managerHooks);
        MakeEngine();
        ASSERT_NE(engine_->sceneManager, nullptr);
        scene_ = engine_->sceneManager;
        ASSERT_TRUE(scene_->HasBatches());
    }

    void TearDown() override
    {
        EngineFixture::TearDown();
        g_managerHooks = {};
    }

    // A device of width x height in the engine, as start-up leaves it; recorded when asked.
    void MakeDevice(UINT width = 800, UINT height = 600, bool record = false)
    {
        GiveWindowedDevice(width, height);
        IDirect3DDevice8* device = engine_->device;
        ASSERT_NE(device, nullptr);
        engine_->ApplyDeviceDefaults();
        engine_->materialManager->MakeBlank();
        if (record) {
            recorder_ = new RecordingDevice(device);
            engine_->device = recorder_;
        }
    }

    // A font on a cells x 16 grid of 16 x 16 cells: glyph c is a white block `width(c)` pixels
    // wide filling its cell's height, with that many red markers on the cell's bottom row.
    MaterialClass* MakeFont(const char* name, int (*width)(int c))
    {
        const int16_t side = 16;
        const int16_t perRow = 8;
        const int16_t w = side * perRow;
        const int16_t h = side * 12;  // 96 cells: characters 32 to 127
        TextureClass* texture = engine_->materialManager->CreateSolidTexture(w, h, name, 0, 0, 0, 0);
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr) {
            return nullptr;
        }
        for (int c = 32; c < 128; ++c) {
            const int index = c - 32;
            const int left = (index % perRow) * side;
            const int top = (index / perRow) * side;
            const int gw = width(c);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < gw; ++x) {
                    const bool marker = y == side - 1;
                    texture->SetPixel(static_cast<int16_t>(left + x), static_cast<int16_t>(top + y), 255,
                                      marker ? 0 : 255, marker ? 0 : 255, 255);
                }
            }
        }
        texture->SetPixel(0, 0, 255, 0, 0, 255);  // the image carries width markers
        texture->hasAlpha = 1;
        MaterialClass* font = engine_->materialManager->CreateMaterial(texture);
        EXPECT_NE(font, nullptr);
        font->blendMode = kBlendAlpha;
        EXPECT_TRUE(font->SetFontGrid(side, side));
        texture->CreateDeviceTexture();
        return font;
    }

    // A solid material of w x h pixels.
    MaterialClass* MakeSprite(const char* name, int16_t w, int16_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        MaterialClass* m = engine_->materialManager->CreateSolidMaterial(w, h, name, r, g, b, 255);
        EXPECT_NE(m, nullptr);
        return m;
    }

    // The picture the last Present showed, as 0xAARRGGBB values.
    std::vector<uint32_t> FrontBuffer()
    {
        const int32_t w = engine_->backBufferWidth;
        const int32_t h = engine_->backBufferHeight;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
        IDirect3DSurface8* surface = nullptr;
        if (engine_->device->CreateImageSurface(static_cast<UINT>(w), static_cast<UINT>(h), D3DFMT_A8R8G8B8,
                                                &surface) != D3D_OK) {
            ADD_FAILURE() << "no image surface";
            return pixels;
        }
        EXPECT_EQ(engine_->device->GetFrontBuffer(surface), D3D_OK);
        D3DLOCKED_RECT locked;
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (int32_t y = 0; y < h; ++y) {
                std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)],
                            static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, static_cast<size_t>(w) * 4);
            }
            surface->UnlockRect();
        }
        surface->Release();
        return pixels;
    }

    // One frame of the engine's loop, as the run loop calls it.
    void RunFrame()
    {
        engine_->windowActive = true;
        engine_->startupSettings.settingsApplied = true;
        engine_->Frame();
    }

    SceneManager* scene_ = nullptr;
    RecordingDevice* recorder_ = nullptr;  // owned by the engine once made
};

inline uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0x00FFFFFFu;
}

}  // namespace scene_test
