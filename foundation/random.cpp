/*
 * Keeps the shared generator as file-level state: four seed levels, the index of the current one,
 * and the multipliers that Init copies in. Seeding writes into a level, and Push and Pop move the
 * index. Every draw steps both halves of the current level, so Init must run first, and the
 * helpers scale 32-bit draws by 2^-32 into ranges.
 */
#include "foundation/random.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/memory_hooks.h"
#include "foundation/node_class.h"
#include "foundation/vector3.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"

namespace {

struct SeedLevel {
    uint32_t z;
    uint32_t w;
};

SeedLevel g_levels[Random::kLevels] = {};
int32_t g_level = 0;
uint32_t g_multiplierZ = 0;
uint32_t g_multiplierW = 0;

constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

uint32_t TimeOfDay()
{
    return static_cast<uint32_t>(PlatformTimeOfDay());
}

void SeedLevelWith(SeedLevel* level, uint32_t z, uint32_t w)
{
    const uint32_t t = TimeOfDay();
    level->z = z != 0 ? z : t;
    // A zero word is replaced from the time of day; w repeats t's low half in both halves, so t =
    // 0x00012345 gives w = 0x23452345.
    level->w = w != 0 ? w : (t << 16) + (t & 0xFFFF);
}

}  // namespace

void Random::Init()
{
    g_multiplierZ = kMultiplierZ;
    g_multiplierW = kMultiplierW;
    g_level = 0;
    const uint32_t t = TimeOfDay();
    g_levels[0].z = t;
    g_levels[0].w = g_multiplierZ * (t & 0xFFFF) + (t >> 16);
    std::srand(t);
}

void Random::SetSeed(uint32_t z, uint32_t w)
{
    SeedLevelWith(&g_levels[g_level], z, w);
}

void Random::ResetSeed(uint32_t z, uint32_t w)
{
    g_level = 0;
    SeedLevelWith(&g_levels[0], z, w);
}

bool Random::PushSeed(uint32_t z, uint32_t w)
{
    // Only levels 1 to 3 can be pushed; at level 3 the push is refused and nothing is seeded.
    if (g_level >= kLevels - 1) {
        return false;
    }
    ++g_level;
    SeedLevelWith(&g_levels[g_level], z, w);
    return true;
}

bool Random::PopSeed(uint32_t* z, uint32_t* w)
{
    if (g_level <= 0) {
        return false;
    }
    if (z != nullptr) {
        *z = g_levels[g_level].z;
    }
    if (w != nullptr) {
        *w = g_levels[g_level].w;
    }
    --g_level;
    return true;
}

int32_t Random::CurrentLevel()
{
    return g_level;
}

uint32_t Random::Next()
{
    SeedLevel& level = g_levels[g_level];
    // Each half holds a 16-bit value in its low bits and the carry in its high bits: new =
    // multiplier * low + carry.
    level.z = g_multiplierZ * (level.z & 0xFFFF) + (level.z >> 16);
    level.w = g_multiplierW * (level.w & 0xFFFF) + (level.w >> 16);
    // The draw places z's low half in the top 16 bits and w's low half in the bottom 16.
    return (level.z << 16) + (level.w & 0xFFFF);
}

uint32_t Random::Int(uint32_t n)
{
    if (n == 0) {
        return 0;
    }
    // n is a signed 32-bit count; the product stays exact in double precision.
    const double count = static_cast<double>(static_cast<int32_t>(n));
    // The draw maps to [0, 1) before scaling, so n = 10 and a draw of 0x80000000 give 5.
    const double scaled = Next() * kTwoToMinus32 * count;
    int64_t result = static_cast<int64_t>(scaled);
    if (result == static_cast<int64_t>(static_cast<int32_t>(n))) {
        result -= 1;
    }
    return static_cast<uint32_t>(result);
}

double Random::Unit(int32_t k)
{
    // A negative k counts as 0, so Unit(-3) is a single draw; more draws pull the mean toward 0.5.
    const int32_t draws = (k < 0 ? 0 : k) + 1;
    double sum = 0.0;
    for (int32_t i = 0; i < draws; ++i) {
        sum += Next() * kTwoToMinus32;
    }
    return sum / draws;
}

double Random::Signed(int32_t k)
{
    return 1.0 - 2.0 * Unit(k);
}

void Random::Direction(Vector3* out)
{
    if (out == nullptr) {
        return;
    }
    out->x = static_cast<float>(1.0 - 2.0 * (Next() * kTwoToMinus32));
    out->y = static_cast<float>(1.0 - 2.0 * (Next() * kTwoToMinus32));
    out->z = static_cast<float>(1.0 - 2.0 * (Next() * kTwoToMinus32));
    out->Normalize();
}

float Random::Sign()
{
    return (Next() & 1u) != 0 ? 1.0f : -1.0f;
}

double Random::Percent()
{
    return Next() * kTwoToMinus32 * 100.0;
}

bool Random::Chance(float p)
{
    return Next() * kTwoToMinus32 >= p;
}

bool Random::HistogramTest(uint32_t count, uint32_t bins, const char* fileName)
{
    // Checked before anything is opened so no file is created or left open for nothing.
    if (bins == 0 || bins > UINT32_MAX / sizeof(uint32_t) || fileName == nullptr) {
        return false;
    }
    FILE* file = PlatformOpenFile(fileName, "w");
    if (file == nullptr) {
        return false;
    }
    uint32_t* counters =
        static_cast<uint32_t*>(MemAlloc(static_cast<uint32_t>(bins * sizeof(uint32_t)), "Rand test", kTrackLineBuffer));
    if (counters == nullptr) {
        std::fclose(file);
        return false;
    }
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bin = static_cast<uint32_t>(Next() * kTwoToMinus32 * bins);
        if (bin >= bins) {
            bin = bins - 1;
        }
        // With bins 4, the bin sequence 1, 1, 2, 2, 2 adds 1 to bin 1 and 2 to bin 2; a change of
        // bin only records the new bin.
        if (bin == previous) {
            ++counters[bin];
        } else {
            previous = bin;
        }
    }
    for (uint32_t i = 0; i < bins; ++i) {
        std::fprintf(file, "%ld\n", static_cast<long>(counters[i]));
    }
    MemFree(counters);
    // ferror is read before fclose, so a failed write is reported even when closing succeeds.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}
