#pragma once
// Random: the engine's one random-number generator. Two 16-bit multiply-with-carry halves
// make one 32-bit draw; the state lives in a stack of four seed levels so a user that needs a
// reproducible sequence (the archive scrambler) can push its own seed, draw, and pop without
// disturbing everyone else's sequence. The multipliers are fixed constants: archives written
// with them can be read only with them. Call Init before the first draw.
#include <cstdint>

struct Vector3;

class Random {
public:
    static constexpr uint32_t kMultiplierZ = 36969;
    static constexpr uint32_t kMultiplierW = 18000;
    static constexpr int kLevels = 4;

    Random() { Init(); }  // object form: seeds the shared state, keeps nothing

    // Multipliers set, level 0 seeded from the time of day; also seeds the C library's rand.
    static void Init();
    // Seeds the current level; a 0 word takes the time of day (see the .cpp).
    static void SetSeed(uint32_t z, uint32_t w);
    static void ResetSeed(uint32_t z, uint32_t w);  // back to level 0, seeded
    static bool PushSeed(uint32_t z, uint32_t w);   // false at the fourth level
    static bool PopSeed(uint32_t* z, uint32_t* w);  // false at level 0
    static int32_t CurrentLevel();

    static uint32_t Next();
    static uint32_t Int(uint32_t n);      // [0, n); 0 for n = 0 without a draw
    static double Unit(int32_t k);        // mean of k + 1 draws, [0, 1)
    static double Signed(int32_t k);      // 1 - 2 Unit(k), (-1, 1]
    static void Direction(Vector3* out);  // three draws, normalised
    static float Sign();                  // +1 odd draw, -1 even
    static double Percent();              // [0, 100)
    static bool Chance(float p);          // true when the draw is at or above p: probability 1 - p
    // Counts immediate repeats of each of `bins` bins over `count` draws into a text file,
    // one "%ld" line per bin. False for 0 bins or when the file cannot be written.
    static bool HistogramTest(uint32_t count, uint32_t bins, const char* fileName);
};
