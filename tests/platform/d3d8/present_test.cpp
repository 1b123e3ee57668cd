// Presenting through the headless host: captured frames and scripted device loss.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "platform/d3d8/d3d8.h"
#include "platform/host/host.h"
#include "tests/support/device_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

using d3d8_test::FakeWindow;
using d3d8_test::WindowedParameters;

// Each test gets its own scratch directory, a headless host capturing into it and a fresh
// IDirect3D8. Tests create the device themselves through CreateDevice, and TearDown releases
// whatever is left.
class D3D8Present : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Made());
        dir_ = scratch_.Path();
        // The environment is set before host::ResetForTesting, so the reset host starts from these
        // values. QUORVEX_CAPTURE points frame captures at this test's scratch directory.
        setenv("QUORVEX_HOST", "headless", 1);
        setenv("QUORVEX_CAPTURE", dir_.c_str(), 1);
        // These are cleared because tests in the same process set them: one test sets
        // CAPTURE_FRAMES and UseScript sets INPUT. A setenv change lasts for the whole process.
        unsetenv("QUORVEX_CAPTURE_FRAMES");
        unsetenv("QUORVEX_MAX_FRAMES");
        unsetenv("QUORVEX_INPUT");
        host::ResetForTesting();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override
    {
        // The device is released before the Direct3D object that created it. A test that releases
        // the device itself sets device_ to nullptr, so it is not released twice.
        if (device_ != nullptr) {
            device_->Release();
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        // The host is reset again so the next test does not see this test's host or its frame
        // count.
        host::ResetForTesting();
    }
    // Writes a script into the scratch directory and points QUORVEX_INPUT at it; the tests call it
    // before CreateDevice. As the tests below show, "N lose-device" makes the Present of frame N
    // report the loss, with frames counted through Frame.
    void UseScript(const char* text)
    {
        const std::string path = dir_ + "/input.txt";
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
        setenv("QUORVEX_INPUT", path.c_str(), 1);
    }
    void CreateDevice(UINT width = 320, UINT height = 240)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(width, height);
        ASSERT_EQ(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
            D3D_OK);
    }
    // One frame of the run loop: the host counts it, then the device clears and presents.
    HRESULT Frame(D3DCOLOR colour)
    {
        // BeginFrame comes first because captured file names and scripted losses follow the host's
        // frame count; the first call here is frame 1.
        host::Current()->BeginFrame();
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        // The Present result is returned rather than checked, so the loss tests can see
        // D3DERR_DEVICELOST.
        return device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    ScratchDir scratch_{"quorvex-d3d8"};
    std::string dir_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

TEST_F(D3D8Present, CapturedFrameHoldsTheClearedColour)
{
    CreateDevice();
    // This counts as frame 1, so the capture is written as frame-000001.png.
    host::Current()->BeginFrame();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff336699, 1.0f, 0), D3D_OK);
    // A corner of another colour shows the rows are not flipped.
    const D3DRECT corner = {0, 0, 10, 5};
    // D3DRECT's right and bottom are exclusive, so {0,0,10,5} fills x 0..9 and y 0..4. The checks
    // of (9,4), (10,4) and (9,5) pin this down.
    ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xffff8000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    int width = 0, height = 0, channels = 0;
    // Asking for 3 channels gives tightly packed RGB rows, whatever the PNG itself holds.
    unsigned char* image = stbi_load((dir_ + "/frame-000001.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(image, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = image + (y * width + x) * 3;
        // Packs R, G and B like a D3DCOLOR without its alpha, so 0xff336699 is compared as
        // 0x336699.
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(pixel(0, 0), 0xff8000);
    EXPECT_EQ(pixel(9, 4), 0xff8000);
    EXPECT_EQ(pixel(10, 4), 0x336699);
    EXPECT_EQ(pixel(9, 5), 0x336699);
    EXPECT_EQ(pixel(319, 239), 0x336699);
    stbi_image_free(image);

    // The front buffer now holds the presented frame.
    IDirect3DSurface8* copy = nullptr;
    // A 320x240 A8R8G8B8 surface has one DWORD per pixel, so pBits indexes the pixels of row 0
    // directly.
    ASSERT_EQ(device_->CreateImageSurface(320, 240, D3DFMT_A8R8G8B8, &copy), D3D_OK);
    ASSERT_EQ(device_->GetFrontBuffer(copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[0], 0xffff8000u);
    // Index 319 is the end of row 0, well past the 10-pixel orange corner.
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[319], 0xff336699u);
    copy->UnlockRect();
    copy->Release();
}

TEST_F(D3D8Present, EachPresentedFrameIsCapturedUnderItsNumber)
{
    // With the capture frame count set to 2, frame 1 must leave no file while frame 2 does.
    setenv("QUORVEX_CAPTURE_FRAMES", "2", 1);
    CreateDevice(64, 32);
    EXPECT_EQ(Frame(0xff0000ff), D3D_OK);
    EXPECT_EQ(Frame(0xff00ff00), D3D_OK);
    EXPECT_EQ(Frame(0xffff0000), D3D_OK);
    FILE* first = std::fopen((dir_ + "/frame-000001.png").c_str(), "rb");
    EXPECT_EQ(first, nullptr);
    if (first != nullptr) {
        std::fclose(first);
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* image = stbi_load((dir_ + "/frame-000002.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, 64);
    // stb returns R, G, B in that order; frame 2 was cleared to 0xff00ff00, which reads as 00 ff
    // 00.
    EXPECT_EQ(image[0], 0x00);
    EXPECT_EQ(image[1], 0xff);
    EXPECT_EQ(image[2], 0x00);
    stbi_image_free(image);
}

// A lost device stays lost until it is reset, even once the host would show frames again.
TEST_F(D3D8Present, ScriptedLossLastsUntilReset)
{
    UseScript("2 lose-device\n");
    CreateDevice();
    EXPECT_EQ(Frame(0xff000000), D3D_OK);
    // Frame 2 is the frame the script names, so its Present reports the loss.
    EXPECT_EQ(Frame(0xff000000), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The script does not name frame 3, yet it is still lost, because nothing has reset the
    // device.
    EXPECT_EQ(Frame(0xff000000), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(320, 240);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(Frame(0xff000000), D3D_OK);
}

// The engine recovers by releasing the device and creating a new one.
TEST_F(D3D8Present, ANewDeviceAfterALossPresents)
{
    UseScript("1 lose-device\n");
    CreateDevice();
    IDirect3DTexture8* texture = nullptr;
    // A managed texture made on the device that is about to be lost.
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(Frame(0xff000000), D3DERR_DEVICELOST);
    // The lost device's reference count reaches 0 even though the texture still exists.
    EXPECT_EQ(device_->Release(), 0u);
    // Cleared before CreateDevice writes the new device here, so TearDown cannot release the old
    // pointer.
    device_ = nullptr;
    CreateDevice();
    // The new device's first frame is the host's frame 2, which the script leaves alone.
    EXPECT_EQ(Frame(0xff102030), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // its old device goes with it
}

}  // namespace
