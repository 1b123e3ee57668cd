#pragma once
// A fresh working directory and configuration directory per test, and an engine built in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "platform/win32/registry.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/windowed_device.h"

namespace engine_test {

namespace fs = std::filesystem;

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Made());
        std::error_code error;
        root_ = fs::canonical(scratch_.Path(), error);
        ASSERT_FALSE(error);
        scratch_.Dir("config");
        setenv("QUORVEX_CONFIG_DIR", (root_ / "config").c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        PlatformResetRegistryForTesting();  // the store is read once per process
        ASSERT_TRUE(scratch_.Enter());
    }

    void TearDown() override
    {
        DestroyEngine();
        scratch_.Leave();
    }

    GameEngine* MakeEngine(const char* name = "Velnor", HINSTANCE instance = reinterpret_cast<HINSTANCE>(1))
    {
        engine_ = new GameEngine(instance, true, name);
        return engine_;
    }

    void DestroyEngine()
    {
        if (engine_ != nullptr) {
            engine_->Shutdown();
            delete engine_;
            engine_ = nullptr;
        }
    }

    // A windowed device of width x height on the engine, as the graphics start-up leaves it: the
    // interface, the device and its caps, the back buffer's size and the view's scales.
    void GiveWindowedDevice(UINT width, UINT height)
    {
        IDirect3D8* d3d = nullptr;
        IDirect3DDevice8* device = nullptr;
        ASSERT_TRUE(d3d8_test::CreateWindowedDevice(width, height, true, &d3d, &device));
        engine_->direct3D = d3d;
        engine_->device = device;
        device->GetDeviceCaps(&engine_->deviceCaps);
        engine_->backBufferWidth = static_cast<int32_t>(width);
        engine_->backBufferHeight = static_cast<int32_t>(height);
        engine_->viewScaleX = static_cast<float>(width) * 0.00125f;
        engine_->viewScaleY = static_cast<float>(height) * 0.0016666667f;
    }

    // The log so far (flushed first).
    std::string Log() const
    {
        if (g_messageManager != nullptr) {
            g_messageManager->Flush();
        }
        return scratch_.Read("SystemLog.txt");
    }

    int CountLogLines(const std::string& text) const
    {
        std::istringstream in(Log());
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            const size_t begin = line.find_first_not_of(' ');
            count += (begin != std::string::npos && line.substr(begin) == text) ? 1 : 0;
        }
        return count;
    }

    static std::string Cwd() { return fs::current_path().string(); }

    // Made with the fixture, so that a test's SetUp may name files in it before this SetUp
    // runs; removed when the fixture goes.
    ScratchDir scratch_{std::string("quorvex-engine-") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path root_;
    GameEngine* engine_ = nullptr;
};

}  // namespace engine_test
