#pragma once
// One row of the high-score table and one record of "SaveGame.Dat": the name, the score and
// reserved bytes, 4,132 bytes stored as they lie in memory (little-endian).
#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int kHighScoreNameSize = 32;
constexpr int kHighScoreReserved = 4096;
constexpr int kHighScoreEntries = 20;

struct HighScoreEntry {
    char name[kHighScoreNameSize];  // terminated, padded with zeros
    uint32_t score;                 // 0: an empty entry
    uint8_t reserved[kHighScoreReserved];
};

static_assert(sizeof(HighScoreEntry) == 4132, "the file's record is 4,132 bytes");
static_assert(offsetof(HighScoreEntry, score) == 32, "the score follows the name");
static_assert(std::endian::native == std::endian::little, "the table is stored as it lies in memory");

constexpr uint32_t kHighScoreTableBytes = sizeof(HighScoreEntry) * kHighScoreEntries;  // 82,640
