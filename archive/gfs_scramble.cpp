// The archive scrambler: a swap pass and an exclusive-or pass, both driven by the engine's
// generator on a seed level of their own, so the game's sequence is not disturbed.
// Scrambling hides the data from casual reading; it is not encryption.
#include <cstdlib>
#include <cstring>

#include "archive/gfs_state.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"

namespace GFS {

using detail::State;
using detail::TheState;

namespace {

// Below 2^31, so the key word (31 bits) plus this never wraps to the zero seed, which the
// generator would replace by the time of day.
constexpr uint32_t kScrambleConstant = 0x2D5A1F37u;

uint32_t SeedWordA(const State& s)
{
    return s.keyWord + kScrambleConstant;
}

// A seed whose generator step comes back to itself within this many steps would give the
// swap pass the same draw again and again.
constexpr int kShortCycle = 4096;
// Far more redraws than a working generator ever needs (each succeeds with odds of at
// least one half); a file that asks for more is damaged.
constexpr int kMaxRedraws = 4096;

uint32_t StepZ(uint32_t z)
{
    return Random::kMultiplierZ * (z & 0xFFFF) + (z >> 16);
}

// True when the step, started from z, falls into a cycle of at most kShortCycle states
// within the first 2 * kShortCycle steps (a fixed point is a cycle of one).
bool HasShortCycle(uint32_t z)
{
    for (int i = 0; i < 2 * kShortCycle; ++i) {
        z = StepZ(z);
    }
    const uint32_t mark = z;
    for (int i = 0; i < kShortCycle; ++i) {
        z = StepZ(z);
        if (z == mark) {
            return true;
        }
    }
    return false;
}

// Any non-zero word does; derive it from the data so that the same archive always comes
// out the same, without taking draws from the game's sequence. Words that lead the
// generator into a short cycle are passed over.
uint32_t ChooseSeedWord(const State& s)
{
    uint32_t seed = s.header.checkSum * 2654435761u ^ (s.dataSize * 40503u) ^ 0x9E3779B9u;
    while (seed == 0 || HasShortCycle(seed)) {
        seed = seed * 2654435761u + 0x6D2B79F5u;
    }
    return seed;
}

// The swap pass: each exchange is between a position of the first half and one of the
// second, no position twice, so running it again with the same draws undoes it.
bool SwapPass(uint8_t* data, uint32_t n)
{
    if (n < 4) {
        return true;
    }
    uint8_t* marked = static_cast<uint8_t*>(MemAlloc(n, "GFS Header", kTrackLineBuffer));
    if (marked == nullptr) {
        return false;
    }
    const uint32_t half = n / 2;
    for (uint32_t i = 0; i < n / 4; ++i) {
        uint32_t source = half + Random::Int(half);
        const uint32_t destination = Random::Signed(0) > 0.0 ? 2 * i + 1 : 2 * i;
        int redraws = 0;
        while (marked[source] != 0 && redraws++ < kMaxRedraws) {
            source = half + Random::Int(half);
        }
        if (marked[source] != 0) {
            MemFree(marked);
            return false;
        }
        const uint8_t held = data[source];
        data[source] = data[destination];
        data[destination] = held;
        marked[source] = 1;
        marked[destination] = 1;
    }
    MemFree(marked);
    return true;
}

void XorPass(uint8_t* data, uint32_t n, const uint8_t* keyTable)
{
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t mask = Random::Int(256) + keyTable[j % detail::kKeyTableSize];
        data[j] ^= static_cast<uint8_t>(mask);
    }
}

}  // namespace

bool Encrypt()
{
    State& s = TheState();
    if (!IsActive()) {
        LogWarningLine("GFS : Encryption failed, Save/Load is not active : no archive exists");
        return false;
    }
    if (s.header.scrambled != 0) {
        LogWarningLine("GFS : Connot re-encrypt data");
        return false;
    }
    s.header.seedWord = ChooseSeedWord(s);
    if (!Random::PushSeed(s.header.seedWord, SeedWordA(s))) {
        LogWarningLine("GFS : Encryption failed, no free random seed level");
        return false;
    }
    const bool swapped = SwapPass(detail::Data(), s.dataSize);
    if (swapped) {
        Random::SetSeed(s.header.seedWord, kScrambleConstant);
        XorPass(detail::Data(), s.dataSize, s.keyTable);
    }
    Random::PopSeed(nullptr, nullptr);
    if (!swapped) {
        LogWarningLine("GFS : Encryption failed");
        return false;
    }
    s.header.scrambled = 1;
    s.header.reserved0 = 0;
    return true;
}

bool Decrypt()
{
    State& s = TheState();
    if (!IsActive()) {
        LogLine("GFS : Decryption failed, Save/Load is not active : no archive exists");
        return false;
    }
    if (s.header.scrambled == 0) {
        LogLine("GFS : Data is not encrypted");
        return false;
    }
    if (!Random::PushSeed(s.header.seedWord, kScrambleConstant)) {
        LogWarningLine("GFS : Decryption failed, no free random seed level");
        return false;
    }
    XorPass(detail::Data(), s.dataSize, s.keyTable);
    Random::SetSeed(s.header.seedWord, SeedWordA(s));
    const bool swapped = SwapPass(detail::Data(), s.dataSize);
    Random::PopSeed(nullptr, nullptr);
    if (!swapped) {
        // Out of memory, or a seed word that never yields a free position: no archive
        // this code wrote.
        LogWarningLine("GFS : Archive check sum failed, Archive data is invlid");
        return false;
    }
    s.header.scrambled = 0;
    s.header.reserved0 = 0;
    return true;
}

void SetKey(const char* passPhrase)
{
    State& s = TheState();
    std::memset(s.keyTable, 0, sizeof s.keyTable);
    s.keyWord = 0;
    if (passPhrase == nullptr || passPhrase[0] == '\0') {
        return;
    }
    // The phrase's bytes as 4-bit halves, repeated over the table...
    const size_t length = std::strlen(passPhrase);
    const size_t halves = length * 2;
    for (int j = 0; j < detail::kKeyTableSize; ++j) {
        const uint8_t byte = static_cast<uint8_t>(passPhrase[(j % halves) / 2]);
        s.keyTable[j] = (j % halves) % 2 == 0 ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 15);
    }
    // ...then mixed with their neighbours so that every entry depends on the whole phrase.
    for (int round = 0; round < 2; ++round) {
        for (int j = 0; j < detail::kKeyTableSize; ++j) {
            const uint8_t left = s.keyTable[(j + detail::kKeyTableSize - 1) % detail::kKeyTableSize];
            const uint8_t right = s.keyTable[(j + 1) % detail::kKeyTableSize];
            s.keyTable[j] = static_cast<uint8_t>(s.keyTable[j] * 31 + left * 7 + (right << 4) + j);
        }
    }
    for (int bit = 0; bit < 31; ++bit) {
        s.keyWord |= static_cast<uint32_t>(s.keyTable[bit * 16] & 1) << bit;
    }
}

}  // namespace GFS
