// The game on its data set in a real window of the sdl host, on a virtual X display whose
// screen Xvfb keeps in a file: after the start-up screen and the intro, which a key ends, the
// window shows the name entry on the game's background, not a black picture. Skipped where
// Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data_set_files.h"
#include "tests/support/e2e_support.h"
#include "tests/support/xvfb_harness.h"

namespace data_test {
namespace {

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Luma() const { return (r + g + b) / 3; }
};

// The screen as Xvfb writes it to its frame-buffer file: an XWD image of 32-bit pixels.
class Screen {
public:
    bool Load(const fs::path& path)
    {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        if (bytes.size() < 100) {
            return false;
        }
        const uint32_t headerSize = BigEndian32(bytes, 0);
        const uint32_t format = BigEndian32(bytes, 8);
        width_ = static_cast<int>(BigEndian32(bytes, 16));
        height_ = static_cast<int>(BigEndian32(bytes, 20));
        const uint32_t byteOrder = BigEndian32(bytes, 28);
        const uint32_t bitsPerPixel = BigEndian32(bytes, 44);
        stride_ = BigEndian32(bytes, 48);
        redShift_ = BigEndian32(bytes, 56) == 0xFF0000u ? 16 : 0;
        const uint32_t colours = BigEndian32(bytes, 76);
        start_ = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
        if (format != 2 || bitsPerPixel != 32 || byteOrder != 0 || width_ <= 0 || height_ <= 0 ||
            stride_ < static_cast<uint32_t>(width_) * 4 ||
            bytes.size() < start_ + static_cast<size_t>(stride_) * static_cast<size_t>(height_)) {
            return false;
        }
        bytes_ = bytes;
        return true;
    }

    Rgb At(int x, int y) const
    {
        const size_t at = start_ + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4;
        const uint32_t v =
            bytes_[at] | static_cast<uint32_t>(bytes_[at + 1]) << 8 | static_cast<uint32_t>(bytes_[at + 2]) << 16;
        const int other = redShift_ == 16 ? 0 : 16;
        return {static_cast<int>(v >> redShift_) & 255, static_cast<int>(v >> 8) & 255,
                static_cast<int>(v >> other) & 255};
    }

    // The box of the pixels that are not the black of the empty screen.
    bool LitBox(int* left, int* top, int* right, int* bottom) const
    {
        *left = width_;
        *top = height_;
        *right = *bottom = -1;
        for (int y = 0; y < height_; y += 2) {
            for (int x = 0; x < width_; x += 2) {
                if (At(x, y).Luma() > 16) {
                    *left = std::min(*left, x);
                    *top = std::min(*top, y);
                    *right = std::max(*right, x);
                    *bottom = std::max(*bottom, y);
                }
            }
        }
        return *right > *left && *bottom > *top;
    }

private:
    std::vector<uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
    uint32_t stride_ = 0;
    int redShift_ = 16;
    size_t start_ = 0;
};

// The name entry: the window filled with the light background, and at its centre the white
// centre disc with its blue rim (radius 64 of the 800 x 600 screen).
bool ShowsNameEntry(const Screen& screen, std::string* seen)
{
    int left, top, right, bottom;
    if (!screen.LitBox(&left, &top, &right, &bottom)) {
        *seen = "a black screen";
        return false;
    }
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float scale = static_cast<float>(right - left) / 800.0f;
    const Rgb centre = screen.At(cx, cy);
    const Rgb corner = screen.At(left + 10, bottom - 10);
    bool rim = false;
    for (int r = static_cast<int>(54 * scale); r <= static_cast<int>(64 * scale) && !rim; ++r) {
        const Rgb p = screen.At(cx + r, cy);
        rim = p.b > 200 && p.b > p.r + 30;
    }
    char text[160];
    std::snprintf(text, sizeof text, "window %d,%d to %d,%d; centre %d %d %d; corner %d %d %d; rim %s", left, top,
                  right, bottom, centre.r, centre.g, centre.b, corner.r, corner.g, corner.b, rim ? "yes" : "no");
    *seen = text;
    const bool background = corner.Luma() > 150 && corner.b > corner.r && !(corner.r == 255 && corner.g == 255);
    return rim && centre.Luma() > 200 && background;
}

TEST(DataSetSdl, TheWindowShowsTheNameEntryAfterTheIntro)
{
    if (!xvfb::Installed(true)) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    e2e::Sandbox box;
    CopyDataSet(box.Root());
    const fs::path frameBuffer = box.Dir("fb");
    const fs::path done = box.Root() / "done";
    // Shift ends the intro and types nothing into the name; it is tapped until the test has
    // seen the name entry (or the bound runs out). The name entry takes "q" as a letter, so a
    // stop signal ends the game, as a close does. `timeout --foreground` hands the signal to the
    // game once; without it the game gets a second one through its process group, and a second
    // stop signal ends a run at once.
    box.Write("play.sh", "QUORVEX_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                         "QUORVEX_CONFIG_DIR=\"$1\" timeout --foreground -k 5 100 \"$2\" &\n"
                         "game=$!\n"
                         "w=$(timeout 30 xdotool search --sync --name Velnor | head -n 1)\n"
                         "[ -n \"$w\" ] || { echo 'no window'; kill $game; wait $game; exit 3; }\n"
                         "timeout 10 xdotool windowfocus --sync \"$w\"\n"
                         "i=0\n"
                         "until [ -e done ] || [ $i -ge 300 ]; do\n"
                         "    xdotool keydown shift; sleep 0.1; xdotool keyup shift; sleep 0.2; i=$((i+1))\n"
                         "done\n"
                         "kill -TERM $game\n"
                         "wait $game\n");
    xvfb::Command game("cd '" + box.Root().string() + "' && timeout -k 5 120 " +
                       xvfb::RunPrefix(1024, 768, "-fbdir " + frameBuffer.string()) + " sh play.sh '" +
                       box.Config().string() + "' '" + QUORVEX_BINARY + "' 2>&1");
    ASSERT_TRUE(game.Started());

    // Bounded: the run itself ends after 100 seconds at the latest.
    bool shown = false;
    std::string seen = "no screen";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Screen screen;
        if (screen.Load(frameBuffer / "Xvfb_screen0")) {
            shown = ShowsNameEntry(screen, &seen);
        }
    }
    std::ofstream(done) << "seen\n";

    const xvfb::Result run = game.Finish();
    const std::string& output = run.output;
    const int status = run.status;
    if (xvfb::CouldNotStart(output)) {
        GTEST_SKIP() << "Xvfb cannot start here: " << output;
    }
    const std::string log = e2e::ReadFile(box.Root() / "SystemLog.txt");
    EXPECT_TRUE(shown) << "last seen: " << seen << "\n" << output << log;
    ASSERT_TRUE(WIFEXITED(status)) << output << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output << log;
    EXPECT_EQ(Complaints(log), "") << log;
}

}  // namespace
}  // namespace data_test
