// The game on its generated data set, headless: the start-up screen with the maker's logo and
// the pack's progress bar, the intro, the name entry, the menu, one game played to its end and
// the score table, with no warning or error on the way; each screen is checked in its
// captured frame at the places where its picture must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "data_set_files.h"
#include "game/core_state.h"
#include "tests/support/e2e_support.h"
#include "tests/support/saved_scores.h"

namespace data_test {
namespace {

// The start-up screen ends near frame 626; the first game of a run without scores opens
// paused with the help panel, which the first Escape closes and the second resumes. A short
// move outward scores, and the head dies when it comes round to where it started.
const char kInput[] = "640 press RETURN   # any key ends the intro\n"
                      "650 type  Ann\n"
                      "665 press RETURN   # the name\n"
                      "685 press RETURN   # Play\n"
                      "755 press ESCAPE   # close the help\n"
                      "762 press ESCAPE   # resume\n"
                      "768 down  UP\n"
                      "772 up    UP\n";

enum Screen {
    kProgressBar,
    kLogo,
    kIntro,
    kNameEntry,
    kMenu,
    kGame,
    kScoreTable
};
const std::map<Screen, int> kFrames = {{kProgressBar, 280}, {kLogo, 300}, {kIntro, 645},      {kNameEntry, 660},
                                       {kMenu, 675},        {kGame, 800}, {kScoreTable, 1240}};
constexpr int kLastFrame = 1242;

struct Rgb {
    int r, g, b;
    int Luma() const { return (r + g + b) / 3; }
};

class Frame {
public:
    bool Load(const fs::path& path)
    {
        unsigned char* image = stbi_load(path.string().c_str(), &width_, &height_, nullptr, 3);
        if (image == nullptr) {
            return false;
        }
        pixels_.assign(image, image + static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
        stbi_image_free(image);
        return width_ == 800 && height_ == 600;
    }

    Rgb At(int x, int y) const
    {
        const unsigned char* p =
            &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }

    // Pixels in [x0, x1) x [y0, y1) darker than a luma: the strokes of grey text.
    int CountDark(int x0, int y0, int x1, int y1, int luma = 150) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += At(x, y).Luma() < luma ? 1 : 0;
            }
        }
        return count;
    }

    // The box of the pixels above y that are not white: -1 when there is none.
    void InkBox(int belowY, int* left, int* right, int* top, int* bottom) const
    {
        *left = *top = 1 << 20;
        *right = *bottom = -1;
        for (int y = 0; y < belowY; ++y) {
            for (int x = 0; x < width_; ++x) {
                const Rgb p = At(x, y);
                if (p.r < 240 || p.g < 240 || p.b < 240) {
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                }
            }
        }
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> pixels_;
};

bool IsWhite(Rgb p)
{
    return p.r == 255 && p.g == 255 && p.b == 255;
}

// The background's sky: light and blue, neither the white of the start-up screen nor black.
bool IsSky(Rgb p)
{
    return p.b > 200 && p.b > p.r + 10 && !IsWhite(p);
}

// The centre disc's rim: a clear blue.
bool IsRim(Rgb p)
{
    return p.b > 200 && p.b > p.r + 30;
}

// The rim at the disc's radius, looked for a few pixels in and out.
bool RimAt(const Frame& frame, int dx, int dy)
{
    for (int r = 56; r <= 64; ++r) {
        if (IsRim(frame.At(400 + dx * r, 300 + dy * r))) {
            return true;
        }
    }
    return false;
}

TEST(DataSetGameE2e, PlaysFromTheStartUpScreenToTheScoreTable)
{
    e2e::Sandbox box;
    CopyDataSet(box.Root());
    const fs::path shots = box.Dir("shots");
    std::string frames;
    for (const auto& [screen, frame] : kFrames) {
        if (!frames.empty()) {
            frames += ',';
        }
        frames += std::to_string(frame);
    }
    e2e::RunOptions options;
    options.maxFrames = kLastFrame;
    options.timeoutSeconds = 280;  // a sanitizer build draws several times slower
    options.input = kInput;
    options.env = {{"QUORVEX_CAPTURE", shots.string()}, {"QUORVEX_CAPTURE_FRAMES", frames}};
    const e2e::RunResult run = e2e::RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Complaints(run.log), "") << run.log;
    const std::vector<std::string> lines = e2e::LogLines(run.log);
    EXPECT_GE(e2e::FindLine(lines, "Loading PAK File : Graphics.Pak"), 0) << run.log;
    int score = -1, position = -1;
    for (const std::string& line : lines) {
        if (std::sscanf(line.c_str(), "New high score : %d at position %d", &score, &position) == 2) {
            break;
        }
    }
    ASSERT_GT(score, 0) << run.log;
    EXPECT_EQ(position, 1);

    std::map<Screen, Frame> shot;
    for (const auto& [screen, frame] : kFrames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        ASSERT_TRUE(shot[screen].Load(shots / name)) << name;
    }

    // Start-up: white, the pack's bar at the bottom loaded from the left, then the maker's
    // logo whole, centred across the screen in its 512 x 512 square.
    const Frame& bar = shot[kProgressBar];
    EXPECT_EQ(bar.At(190, 525).Luma(), 0);
    EXPECT_EQ(bar.At(610, 525).Luma(), 225);
    EXPECT_TRUE(IsWhite(bar.At(400, 560)));
    const Frame& logo = shot[kLogo];
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}}) {
        EXPECT_TRUE(IsWhite(logo.At(x, y))) << x << "," << y;
    }
    int left, right, top, bottom;
    logo.InkBox(560, &left, &right, &top, &bottom);  // the maker's notice lies below
    EXPECT_NEAR((left + right) / 2.0, 400.0, 3.0);
    EXPECT_GE(left, 144);
    EXPECT_LE(right, 656);
    EXPECT_GE(top, 44);
    EXPECT_LE(bottom, 556);
    EXPECT_GT(right - left, 256);
    EXPECT_LT(logo.At(400, 300).Luma(), 128);                // the logo's dark disc
    EXPECT_GT(logo.CountDark(250, 572, 550, 590, 230), 20);  // the notice

    // After the start-up the background fades in from white, never black: a tint of blue
    // at first, the sky once the fade is over.
    for (Screen screen : {kIntro, kNameEntry, kMenu}) {
        const Rgb p = shot[screen].At(20, 580);
        EXPECT_TRUE(p.Luma() > 200 && p.b > p.r && !IsWhite(p)) << kFrames.at(screen);
    }
    for (Screen screen : {kGame, kScoreTable}) {
        EXPECT_TRUE(IsSky(shot[screen].At(20, 580))) << kFrames.at(screen);
    }

    // Name entry and menu: grey text on the centre disc, nothing below it.
    const Frame& name = shot[kNameEntry];
    EXPECT_GT(name.CountDark(370, 272, 430, 288), 10);  // "Enter Name"
    EXPECT_GT(name.CountDark(370, 290, 430, 312), 10);  // the typed name
    EXPECT_EQ(name.CountDark(370, 320, 430, 330), 0);
    const Frame& menu = shot[kMenu];
    EXPECT_GT(menu.CountDark(370, 290, 430, 310), 10);  // "Scores"
    EXPECT_GT(menu.CountDark(370, 310, 430, 330), 10);  // "Quit"
    EXPECT_EQ(menu.CountDark(370, 335, 430, 345), 0);

    // The field: the centre disc at the screen's centre, its rim all round.
    const Frame& game = shot[kGame];
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        EXPECT_TRUE(RimAt(game, dx, dy)) << dx << "," << dy;
    }

    // The score table: its title at the top and the new entry's band across the middle.
    const Frame& table = shot[kScoreTable];
    EXPECT_GT(table.CountDark(340, 10, 460, 35), 50);
    for (int x : {50, 300, 750}) {
        EXPECT_TRUE(IsRim(table.At(x, 297))) << x;
    }
    EXPECT_GT(table.CountDark(340, 290, 460, 308), 20);
    EXPECT_FALSE(IsRim(table.At(50, 320)));

    // The name typed at the start is the one the table keeps.
    CoreState core;
    e2e::LoadSavedScores(box.Root(), &core);
    ASSERT_EQ(core.LastLoadResult(), CoreState::kLoadRead);
    ASSERT_EQ(core.CountScores(), 1);
    EXPECT_STREQ(core.GetScoreEntry(0)->name, "Ann");
    EXPECT_EQ(core.GetScoreEntry(0)->score, (uint32_t)score);
}

}  // namespace
}  // namespace data_test
