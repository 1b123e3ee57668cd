/*
 * Read loads a whole file into a buffer and hands it to ReadMemory. ReadMemory checks the headers,
 * copies the info header and palette into headerCopy and the rows into pixelData top-down, and
 * accepts files cut short. Free releases both blocks and runs at the start of every read, so a
 * failed read leaves the reader empty. GetPixel then reads the kept image.
 */
#include "materials/bitmap_reader.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "materials/texture_class.h"
#include "platform/types/little_endian.h"
#include "platform/win32/files.h"

namespace {

// The sizes of the BMP file header and info header; the info header starts right after the file
// header.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint16_t kBitmapMagic = 0x4D42;  // "BM"

bool IsKnownBitCount(uint32_t bits)
{
    // Every other depth is refused by ReadMemory.
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

BitmapReader::BitmapReader()
    : width(0), height(0), bitsPerPixel(0), pixelData(nullptr), palette(nullptr), rowStride(0), headerCopy(nullptr)
{
}

BitmapReader::~BitmapReader()
{
    Free();
}

void BitmapReader::Free()
{
    MemFree(pixelData);
    MemFree(headerCopy);
    pixelData = nullptr;
    headerCopy = nullptr;
    palette = nullptr;
}

int32_t BitmapReader::Read(const char* path)
{
    Free();
    FILE* file = path != nullptr ? PlatformOpenFile(path, "rb") : nullptr;
    if (file == nullptr) {
        return 1;
    }
    // The size comes from seeking to the end; a negative size or one above 31 bits is refused,
    // which also keeps the extra byte added below within 32 bits.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length < 0 || static_cast<unsigned long>(length) > 0x7FFFFFFFul || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        LogWarningLine("BMP file cannot be read : %s", path);
        return 2;
    }
    uint8_t* bytes =
        static_cast<uint8_t*>(MemAllocRaw(static_cast<uint32_t>(length) + 1, "Bmp File", kTrackLineBuffer));
    const bool read =
        bytes != nullptr && std::fread(bytes, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    std::fclose(file);
    // The buffer is freed on both paths, so ReadMemory must copy everything it keeps.
    const int32_t result = read ? ReadMemory(bytes, static_cast<uint32_t>(length)) : 2;
    if (!read) {
        LogWarningLine("BMP file cannot be read : %s", path);
    }
    MemFree(bytes);
    return result;
}

int32_t BitmapReader::ReadMemory(const uint8_t* bytes, uint32_t size)
{
    Free();
    // Both headers, 54 bytes, must be present before any field is read.
    if (bytes == nullptr || size < kFileHeaderSize + kInfoHeaderSize) {
        return 2;
    }
    if (ReadLittleEndian16(bytes) != kBitmapMagic) {
        return 2;
    }
    // The file header gives the pixel offset at byte 10; the info header gives the width at 4, the
    // signed height at 8 and the bit count at 14.
    const uint32_t offset = ReadLittleEndian32(bytes + 10);
    const uint8_t* info = bytes + kFileHeaderSize;
    const int32_t fileWidth = static_cast<int32_t>(ReadLittleEndian32(info + 4));
    const int32_t fileHeight = static_cast<int32_t>(ReadLittleEndian32(info + 8));
    const uint32_t bits = ReadLittleEndian16(info + 14);
    // A negative height (a top-down file) is allowed and zero is refused.
    if (fileWidth <= 0 || fileWidth > kMaxTextureSide || fileHeight == 0 || fileHeight < -kMaxTextureSide ||
        fileHeight > kMaxTextureSide) {
        LogWarningLine("BMP image size %d x %d refused", fileWidth, fileHeight);
        return 2;
    }
    if (!IsKnownBitCount(bits)) {
        LogWarningLine("BMP bit count %u refused", bits);
        return 2;
    }
    const int32_t rows = fileHeight < 0 ? -fileHeight : fileHeight;
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits is 72 bits, giving (72 + 31) / 32
    // = 3 words, or 12 bytes.
    const uint32_t stride = ((static_cast<uint32_t>(fileWidth) * bits + 31u) / 32u) * 4u;
    // The palette is read as far as it is there (up to the pixels or the end of the file);
    // the entries missing stay zero. Only 24-bit images give colours, so nothing is lost.
    const uint32_t paletteBytes = bits < 24 ? 4u << bits : 0u;
    uint32_t paletteThere = size - (kFileHeaderSize + kInfoHeaderSize);
    // An 8-bit image wants 1024 palette bytes; with the pixels at offset 54 + 256, only 256 are
    // read.
    if (offset >= kFileHeaderSize + kInfoHeaderSize && offset - (kFileHeaderSize + kInfoHeaderSize) < paletteThere) {
        paletteThere = offset - (kFileHeaderSize + kInfoHeaderSize);
    }
    if (paletteThere > paletteBytes) {
        paletteThere = paletteBytes;
    }
    // Computed in 64 bits so that a large width times rows cannot wrap.
    const uint64_t imageBytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(rows);
    const uint64_t imageThere = offset < size ? size - offset : 0u;
    if (imageThere < imageBytes) {
        // A short file is kept only while its image at 4 bytes a pixel stays within
        // kMaxShortImageBytes.
        if (static_cast<uint64_t>(fileWidth) * static_cast<uint64_t>(rows) * 4u > kMaxShortImageBytes) {
            LogWarningLine("BMP file is shorter than its image, too large to keep");
            return 2;
        }
        LogWarningLine("BMP file is shorter than its image, the missing pixels are zero");
    }
    // The copy holds the info header plus the palette, or 4 spare bytes at 24 and 32 bits.
    const uint32_t copySize = kInfoHeaderSize + (bits < 24 ? paletteBytes : 4u);
    headerCopy = static_cast<uint8_t*>(MemAlloc(copySize, "Bmp Header", kTrackLineBuffer));
    pixelData = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(imageBytes), "Bmp Image", kTrackLineBuffer));
    if (headerCopy == nullptr || pixelData == nullptr) {
        LogWarningLine("No memory for a BMP image");
        Free();
        return 2;
    }
    std::memcpy(headerCopy, info, kInfoHeaderSize);
    if (bits < 24) {
        palette = headerCopy + kInfoHeaderSize;
        std::memcpy(palette, info + kInfoHeaderSize, paletteThere);
    }
    width = fileWidth;
    height = rows;
    bitsPerPixel = bits;
    rowStride = stride;
    // An offset past the end points at the end; imageThere is then 0 and the loop copies nothing.
    const uint8_t* source = bytes + (offset < size ? offset : size);
    for (int32_t row = 0; row < rows; ++row) {
        // A positive height stores the rows bottom-up. Rows past the end of the file stay zero.
        const uint64_t rowStart = static_cast<uint64_t>(row) * stride;
        if (rowStart >= imageThere) {
            break;
        }
        const uint64_t rowThere = imageThere - rowStart < stride ? imageThere - rowStart : stride;
        // For a bottom-up file with 3 rows, file row 0 goes to row 2.
        const int32_t target = fileHeight > 0 ? rows - 1 - row : row;
        std::memcpy(pixelData + static_cast<size_t>(target) * stride, source + rowStart, static_cast<size_t>(rowThere));
    }
    // The kept header gets the height negated to match the top-down pixels.
    WriteLittleEndian32(headerCopy + 8, static_cast<uint32_t>(-rows));
    return 0;
}

void BitmapReader::GetPixel(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const
{
    uint8_t red = 0, green = 0, blue = 0;
    if (pixelData != nullptr && bitsPerPixel == 24 && x >= 0 && y >= 0 && x < width && y < height) {
        // Pixels are stored blue, green, red, 3 bytes each.
        const uint8_t* p = pixelData + static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * 3u;
        blue = p[0];
        green = p[1];
        red = p[2];
    }
    if (r != nullptr) {
        *r = red;
    }
    if (g != nullptr) {
        *g = green;
    }
    if (b != nullptr) {
        *b = blue;
    }
    if (a != nullptr) {
        *a = 255;
    }
}
