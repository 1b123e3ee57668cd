/*
 * Drives the headless host through its public calls: BeginFrame and then Present on each frame,
 * with Start called before captures or audio are expected. Captured frames are read back as PNGs
 * with stb_image and compared pixel by pixel. Audio is written as a WAV file into a temporary
 * directory and read back from there. A scripted lose-device event must fail exactly one Present.
 * Bad environment settings and bad host choices must fail with a message that names their cause,
 * and the fatal ones run as death tests that expect exit code 2.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/host/headless_host.h"
#include "tests/support/platform_test_support.h"

namespace {

// A width × height frame with every pixel set to colour. The size product is computed in size_t.
std::vector<uint32_t> Cleared(int width, int height, uint32_t colour)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
}

TEST(HeadlessHostTest, CapturesTheChosenFramesAsPngsHoldingThePixels)
{
    TempDir dir;
    host::HeadlessSettings settings;
    settings.captureDir = dir.File("shots");
    char error[256];
    // Frames 2, and 4 to 6 in steps of 2, so 2, 4 and 6 are captured out of the six presented.
    ASSERT_TRUE(settings.captureFrames.Parse("2,4-6/2", error, sizeof(error)));
    host::HeadlessHost headless(settings);
    ASSERT_TRUE(headless.Start(error, sizeof(error))) << error;

    // Pixels are 0xAARRGGBB words, so 0xFF336699 comes out in the PNG as red 0x33, green 0x66 and
    // blue 0x99.
    std::vector<uint32_t> pixels = Cleared(8, 4, 0xFF336699);
    pixels[8 * 3 + 7] = 0x00FF0000;  // bottom-right, alpha ignored
    for (int frame = 1; frame <= 6; ++frame) {
        headless.BeginFrame();
        // The pitch is 32 bytes, a tightly packed row of eight 4-byte pixels.
        ASSERT_TRUE(headless.Present(pixels.data(), 8, 4, 8 * 4));
    }
    const char* expected[] = {"frame-000002.png", "frame-000004.png", "frame-000006.png"};
    for (const char* name : expected) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // Three channels are asked for, so each pixel reads as three bytes. The last pixel of the
        // 8 × 4 image therefore starts at byte (8·3+7)·3.
        unsigned char* image = stbi_load(dir.File(std::string("shots/") + name).c_str(), &width, &height, &channels, 3);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 4);
        EXPECT_EQ(image[0], 0x33);
        EXPECT_EQ(image[1], 0x66);
        EXPECT_EQ(image[2], 0x99);
        const unsigned char* last = image + (8 * 3 + 7) * 3;
        EXPECT_EQ(last[0], 0xFF);
        EXPECT_EQ(last[1], 0x00);
        EXPECT_EQ(last[2], 0x00);
        stbi_image_free(image);
    }
    // Frames outside the list leave nothing to read under their names.
    EXPECT_TRUE(dir.Read("shots/frame-000001.png").empty());
    EXPECT_TRUE(dir.Read("shots/frame-000003.png").empty());
}

TEST(HeadlessHostTest, PitchIsHonouredAndBadBuffersAreRefused)
{
    TempDir dir;
    host::HeadlessSettings settings;
    settings.captureDir = dir.Path();
    host::HeadlessHost headless(settings);
    char error[256];
    ASSERT_TRUE(headless.Start(error, sizeof(error)));
    headless.BeginFrame();
    // Rows of 2 pixels stored 4 apart; the padding must not show.
    std::vector<uint32_t> padded = {0x000000FF, 0x000000FF, 0xDEADBEEF, 0xDEADBEEF,
                                    0x0000FF00, 0x0000FF00, 0xDEADBEEF, 0xDEADBEEF};
    // A pitch of 16 bytes starts each row four pixels after the last one. Only the first two
    // pixels of each row are captured.
    ASSERT_TRUE(headless.Present(padded.data(), 2, 2, 16));
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* image = stbi_load(dir.File("frame-000001.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(image, nullptr);
    // Byte 2 of pixel 1 is blue in the first row. Byte 1 of pixel 3, the second pixel of row two,
    // is green.
    EXPECT_EQ(image[3 * 1 + 2], 0xFF);  // first row blue
    EXPECT_EQ(image[3 * 3 + 1], 0xFF);  // second row green
    stbi_image_free(image);

    headless.BeginFrame();
    // Stderr is captured to check the warning. A capture that cannot be written still counts as a
    // successful Present.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(headless.Present(padded.data(), 4, 2, 8));  // pitch shorter than a row: not written
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the capture"), std::string::npos);
}

TEST(HeadlessHostTest, LoseDeviceFailsExactlyTheNextPresent)
{
    host::HeadlessSettings settings;
    host::HeadlessHost headless(settings);
    char error[256];
    // No Start call is made here: the script alone brings the device loss, which lands on the
    // Present of frame 3 and no other.
    ASSERT_TRUE(headless.UseScript("3 lose-device\n", error, sizeof(error))) << error;
    std::vector<uint32_t> pixels = Cleared(2, 2, 0);
    std::vector<bool> results;
    for (int frame = 1; frame <= 5; ++frame) {
        headless.BeginFrame();
        results.push_back(headless.Present(pixels.data(), 2, 2, 8));
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, false, true, true}));
}

class ConstantSource : public host::AudioSource {
public:
    // Fills every frame with the same left and right values and counts how often the host pulls
    // audio.
    void Mix(int16_t* samples, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            samples[i * 2] = 1000;
            samples[i * 2 + 1] = -1000;
        }
        calls++;
    }
    int calls = 0;
};

TEST(HeadlessHostTest, AudioIsRecordedOneFrameOfSamplesAtATime)
{
    TempDir dir;
    host::HeadlessSettings settings;
    settings.audioOut = dir.File("out.wav");
    ConstantSource source;
    {
        // The block ends the host before the file is read back.
        host::HeadlessHost headless(settings);
        char error[256];
        ASSERT_TRUE(headless.Start(error, sizeof(error))) << error;
        headless.SetAudioSource(&source);
        for (int frame = 0; frame < 60; ++frame) {
            headless.BeginFrame();
        }
    }
    // One pull per BeginFrame, each of 735 frames (44100 / 60), so sixty pulls make a second. Each
    // 16-bit stereo frame takes 4 bytes after the 44-byte header.
    EXPECT_EQ(source.calls, 60);
    const std::string wav = dir.Read("out.wav");
    ASSERT_EQ(wav.size(), 44u + 60u * 735u * 4u);  // a second of 44.1 kHz stereo
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0);
    uint32_t dataBytes = 0;
    // The data chunk size sits at byte 40 of the header and must equal the sample bytes.
    std::memcpy(&dataBytes, wav.data() + 40, 4);
    EXPECT_EQ(dataBytes, 60u * 735u * 4u);
    int16_t first[2];
    // The first samples after the header are the source's first left and right values.
    std::memcpy(first, wav.data() + 44, 4);
    EXPECT_EQ(first[0], 1000);
    EXPECT_EQ(first[1], -1000);
}

TEST(HeadlessHostTest, BadSettingsStopTheStartWithTheirName)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"QUORVEX_MAX_FRAMES", "ten"},
        {"QUORVEX_MAX_FRAMES", "-1"},
        {"QUORVEX_CAPTURE_FRAMES", "1-"},
    };
    // Each case sets one bad variable, which is removed afterwards so later cases and tests do not
    // see it.
    for (const Case& c : cases) {
        TempDir dir;
        FreshPlatform(dir);
        setenv(c.name, c.value, 1);
        host::HeadlessSettings settings;
        char error[256] = "";
        // Reading must fail, and the message must carry the variable's name.
        EXPECT_FALSE(host::ReadHeadlessSettings(&settings, error, sizeof(error))) << c.name << "=" << c.value;
        EXPECT_NE(std::string(error).find(c.name), std::string::npos) << error;
        unsetenv(c.name);
    }
}

TEST(HeadlessHostDeathTest, MalformedScriptEndsTheRunBeforeItStarts)
{
    TempDir dir;
    FreshPlatform(dir, "10 press RETURN\n20 fly away\n");
    // Current must exit with code 2 before running. The expected output names the file, the line
    // and the unknown word.
    EXPECT_EXIT(host::Current(), testing::ExitedWithCode(2), "input.txt: line 2: unknown event \"fly\"");
    host::ResetForTesting();
}

TEST(HeadlessHostDeathTest, UnknownHostIsNamed)
{
    TempDir dir;
    FreshPlatform(dir);
    setenv("QUORVEX_HOST", "vulkan", 1);
    EXPECT_EXIT(host::Current(), testing::ExitedWithCode(2), "QUORVEX_HOST: unknown host \"vulkan\"");
    host::ResetForTesting();
}

TEST(SdlHostDeathTest, WithoutADisplayTheMessageNamesTheHeadlessHost)
{
    TempDir dir;
    FreshPlatform(dir);
    setenv("QUORVEX_HOST", "sdl", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // With no display variables set and the X11 driver forced, the sdl host cannot start. The
    // message must point at the headless choice.
    EXPECT_EXIT(host::Current(), testing::ExitedWithCode(2), "QUORVEX_HOST=headless");
    host::ResetForTesting();
}

}  // namespace
