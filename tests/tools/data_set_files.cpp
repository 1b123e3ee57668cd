#include "data_set_files.h"

#include <fstream>
#include <iterator>

namespace data_test {

fs::path DataSet()
{
    return fs::path(QUORVEX_DATA_SET);
}

fs::path TextureSources()
{
    return fs::path(QUORVEX_DATA_WORK) / "textures";
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ReadTga(const fs::path& path, TgaImage* image)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 18) {
        return false;
    }
    image->imageType = bytes[2];
    image->width = bytes[12] | bytes[13] << 8;
    image->height = bytes[14] | bytes[15] << 8;
    image->depth = bytes[16];
    const size_t start = 18 + (size_t)bytes[0];
    const size_t size = (size_t)image->width * (size_t)image->height * 4;
    if (image->depth != 32 || bytes.size() != start + size) {
        return false;
    }
    image->pixels.assign(bytes.begin() + (long)start, bytes.end());
    return true;
}

}  // namespace data_test
