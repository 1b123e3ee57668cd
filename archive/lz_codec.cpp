/*
 * Implements the chunk coders declared in the header: an LZ coder mixing literals, back-references
 * and long runs under 16-bit control words, a plain run-length coder and a byte-delta filter.
 * LzEncode scans a chunk once, trying a run of at least 16 equal bytes first, then a hash-table
 * match through LzFindMatch, else a literal, and switches to the stored form once its output
 * passes the input length. LzDecode walks the same layout: a tag byte, then for each group a
 * big-endian control word whose bits, most significant first, say which of up to 16 items is
 * coded. DeltaForward and DeltaBackward are exact inverses of each other.
 */
#include "archive/lz_codec.h"

#include <cstring>

namespace {

// Marks an unused hash entry; it never equals a real position, which stays below 1024.
constexpr uint16_t kHashEmpty = 0xFFFF;
constexpr uint16_t kMaxMatch = 18;
constexpr uint16_t kMinMatch = 3;
// A run item costs 4 bytes, so shorter runs are left to the match finder, whose 2-byte items
// already cover repeats of 3 to 18.
constexpr uint16_t kMinRun = 16;
// Keeps the stored count (run - 16) at or below 0x0FEF, so the item's first two bytes read as
// distance 0, which is how the decoder tells a run from a match.
constexpr uint16_t kMaxRun = 4095;
// Tag byte at output[0]: a coded stream or a stored copy of the input.
constexpr uint8_t kLzCoded = 0x40;
constexpr uint8_t kLzRaw = 0x80;

// Big-endian, high byte first, as LzDecode reads it.
void PutControl(uint8_t* output, uint16_t at, uint32_t control)
{
    output[at] = static_cast<uint8_t>(control >> 8);
    output[at + 1] = static_cast<uint8_t>(control);
}

}  // namespace

bool LzFindMatch(const uint8_t* input, uint16_t position, uint16_t end, uint16_t* hashTable, uint16_t* matchLength,
                 uint16_t* matchPosition)
{
    // Too close to the end to hash three bytes: never a match (and never a read past end).
    if (static_cast<uint32_t>(position) + kMinMatch > end) {
        return false;
    }
    // Only positions passed here are hashed, so bytes skipped inside a run or a match never become
    // candidates.
    const uint32_t h = (static_cast<uint32_t>(input[position]) << 8) ^
                       (static_cast<uint32_t>(input[position + 1]) << 4) ^ input[position + 2];
    // Folds the hash to 12 bits, one of 4096 entries; different triples can share an entry, so the
    // candidate is compared byte by byte below.
    const uint32_t index = ((h * 40543u) >> 4) & 0xFFF;
    const uint16_t candidate = hashTable[index];
    hashTable[index] = position;
    // Distances must fit the item's 12-bit field, 1 to 4095.
    if (candidate == kHashEmpty || candidate >= position || position - candidate >= 4096) {
        return false;
    }
    uint16_t length = 0;
    // The compared bytes may reach into those at position: in "ABABAB", position 2 with candidate
    // 0 grows to a 4-byte match, later decoded by an overlapping copy.
    while (length < kMaxMatch && static_cast<uint32_t>(position) + length < end &&
           input[candidate + length] == input[position + length]) {
        ++length;
    }
    if (length < kMinMatch) {
        return false;
    }
    *matchLength = length;
    *matchPosition = candidate;
    return true;
}

uint16_t LzEncode(const uint8_t* input, uint8_t* output, uint16_t length)
{
    // Every entry starts empty, so the first occurrence of any triple becomes a literal.
    uint16_t hashTable[4096];
    for (uint16_t& entry : hashTable) {
        entry = kHashEmpty;
    }

    // Layout: tag, a control word at 1..2, items from 3; each later group of 16 items gets its own
    // control word reserved ahead of its items.
    output[0] = kLzCoded;
    uint16_t controlAt = 1;
    uint16_t out = 3;
    uint32_t control = 0;
    int items = 0;
    uint16_t p = 0;
    while (p < length) {
        // Checked before each item, so output stops only a few bytes past length.
        if (out > length) {
            break;  // already longer than the input: it will be stored
        }
        // The previous group is full: write its word and reserve two bytes for the next.
        if (items == 16) {
            PutControl(output, controlAt, control);
            controlAt = out;
            out += 2;
            control = 0;
            items = 0;
        }
        bool coded = false;
        // Runs are tried first: 100 equal bytes v become the single item 00 00 54 v (stored 100 -
        // 16 = 84 = 0x54) instead of several 18-byte matches.
        if (p + 1 < length && input[p] == input[p + 1]) {
            uint16_t run = 1;
            while (run < kMaxRun && p + run < length && input[p + run] == input[p]) {
                ++run;
            }
            if (run >= kMinRun) {
                const uint16_t stored = run - kMinRun;
                output[out] = 0;
                output[out + 1] = static_cast<uint8_t>(stored >> 8);
                output[out + 2] = static_cast<uint8_t>(stored);
                output[out + 3] = input[p];
                out += 4;
                p += run;
                coded = true;
            }
        }
        if (!coded) {
            uint16_t matchLength = 0;
            uint16_t matchPosition = 0;
            if (LzFindMatch(input, p, length, hashTable, &matchLength, &matchPosition)) {
                // Distance in the top 12 bits, length - 3 in the low 4: a 5-byte match 10 back is
                // 0x00A2.
                const uint32_t item =
                    (static_cast<uint32_t>(p - matchPosition) << 4) | static_cast<uint32_t>(matchLength - kMinMatch);
                output[out] = static_cast<uint8_t>(item >> 8);
                output[out + 1] = static_cast<uint8_t>(item);
                out += 2;
                p += matchLength;
                coded = true;
            } else {
                output[out++] = input[p++];
            }
        }
        // One bit per item: 1 for a match or run, 0 for a literal.
        control = (control << 1) | (coded ? 1u : 0u);
        ++items;
    }
    // Left-aligns the last, possibly partial group so its first item sits in bit 15, where the
    // decoder looks first; literal, coded, literal gives 0b010 shifted by 13, 0x4000.
    PutControl(output, controlAt, (control << (16 - items)) & 0xFFFF);
    // Also taken for empty input, where out starts at 3: the result is the lone tag byte.
    if (out > length) {
        output[0] = kLzRaw;
        if (length > 0) {
            std::memcpy(output + 1, input, length);
        }
        return static_cast<uint16_t>(length + 1);
    }
    return out;
}

bool LzDecode(const uint8_t* input, uint16_t inputLength, uint8_t* output, uint16_t capacity, uint16_t* outputLength)
{
    *outputLength = 0;
    if (inputLength == 0) {
        return false;
    }
    // Stored form: the bytes after the tag, copied whole.
    if (input[0] == kLzRaw) {
        const uint16_t raw = inputLength - 1;
        if (raw > capacity) {
            return false;
        }
        std::memcpy(output, input + 1, raw);
        *outputLength = raw;
        return true;
    }
    // A coded stream needs at least the tag and one control word.
    if (inputLength < 3) {
        return false;
    }
    uint32_t in = 1;
    uint32_t out = 0;
    uint32_t control = 0;
    int bitsLeft = 0;
    while (in < inputLength) {
        if (bitsLeft == 0) {
            if (in + 2 > inputLength) {
                return false;
            }
            control = (static_cast<uint32_t>(input[in]) << 8) | input[in + 1];
            in += 2;
            bitsLeft = 16;
            // Unused low bits of the last word are never read, since the loop ends with the input.
            if (in >= inputLength) {
                break;  // a trailing control word with no items is harmless
            }
        }
        const bool coded = (control & 0x8000) != 0;
        control <<= 1;
        --bitsLeft;
        if (!coded) {
            if (out >= capacity) {
                return false;
            }
            output[out++] = input[in++];
            continue;
        }
        if (in + 2 > inputLength) {
            return false;
        }
        const uint32_t item = (static_cast<uint32_t>(input[in]) << 8) | input[in + 1];
        const uint32_t distance = item >> 4;
        // A match never has distance 0, so it marks a 4-byte run item.
        if (distance == 0) {
            if (in + 4 > inputLength) {
                return false;
            }
            const uint32_t run = ((static_cast<uint32_t>(input[in + 1]) << 8) | input[in + 2]) + kMinRun;
            if (out + run > capacity) {
                return false;
            }
            std::memset(output + out, input[in + 3], run);
            out += run;
            in += 4;
        } else {
            const uint32_t copy = (item & 15) + kMinMatch;
            // A distance above out would copy from before the output's start.
            if (distance > out || out + copy > capacity) {
                return false;
            }
            for (uint32_t k = 0; k < copy; ++k, ++out) {
                output[out] = output[out - distance];  // byte by byte: copies may overlap
            }
            in += 2;
        }
    }
    *outputLength = static_cast<uint16_t>(out);
    return true;
}

uint16_t RleEncode(const uint8_t* input, uint16_t length, uint8_t* output)
{
    uint32_t out = 0;
    uint32_t p = 0;
    while (p < length) {
        uint32_t run = 1;
        // Counts are capped at 255 to fit one byte: 600 zeros become 00 FF 00 FF 00 5A.
        while (run < 255 && p + run < length && input[p + run] == input[p]) {
            ++run;
        }
        // Stops once out + 2 reaches 1024, so a result is at most 1022 bytes; 1024 distinct bytes
        // fail at the 512th pair.
        if (out + 2 >= kGfsChunkSize) {
            return 0;
        }
        output[out] = input[p];
        output[out + 1] = static_cast<uint8_t>(run);
        out += 2;
        p += run;
    }
    return static_cast<uint16_t>(out);
}

bool RleDecode(const uint8_t* input, uint16_t inputLength, uint8_t* output, uint16_t capacity, uint16_t* outputLength)
{
    *outputLength = 0;
    if (inputLength % 2 != 0) {
        return false;  // a value without its count
    }
    uint32_t out = 0;
    for (uint32_t in = 0; in < inputLength; in += 2) {
        // A count of 0 is accepted and adds nothing.
        const uint32_t count = input[in + 1];
        if (out + count > capacity) {
            return false;
        }
        std::memset(output + out, input[in], count);
        out += count;
    }
    *outputLength = static_cast<uint16_t>(out);
    return true;
}

void DeltaForward(uint8_t* bytes, uint16_t length)
{
    // Runs from the end so each difference uses the original previous byte: 10 13 11 becomes 10 3
    // 254.
    for (uint16_t i = length; i > 1; --i) {
        bytes[i - 1] = static_cast<uint8_t>(bytes[i - 1] - bytes[i - 2]);
    }
}

void DeltaBackward(uint8_t* bytes, uint16_t length)
{
    // Runs forward so each sum uses the byte just restored: 10 3 254 gives back 10 13 11 (254 + 13
    // = 267, which is 11 mod 256). Lengths 0 and 1 stay as they are.
    for (uint16_t i = 1; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] + bytes[i - 1]);
    }
}
