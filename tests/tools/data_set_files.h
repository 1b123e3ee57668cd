#pragma once
// Reads the generated data set back for the tests: where it lies, whole files, TGA images.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace data_test {

namespace fs = std::filesystem;

// The data set the build generated (the run directory's "Data" tree lies below it).
fs::path DataSet();
// Intermediate files: every texture as its own TGA file.
fs::path TextureSources();

std::vector<uint8_t> ReadBytes(const fs::path& path);

// Copies the data set's "Data" tree below root, without compiled scripts (a compiled copy
// would be loaded in place of its text).
void CopyDataSet(const fs::path& root);

// The log's warnings and errors, one a line.
std::string Complaints(const std::string& log);

struct TgaImage {
    int width = 0;
    int height = 0;
    int depth = 0;
    int imageType = 0;
    std::vector<uint8_t> pixels;  // blue, green, red, alpha; rows bottom-up as stored
    // Pixel (x, y) counted from the image's top-left.
    const uint8_t* At(int x, int y) const
    {
        return &pixels[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// False unless the file is a complete uncompressed 32-bit TGA.
bool ReadTga(const fs::path& path, TgaImage* image);

}  // namespace data_test
