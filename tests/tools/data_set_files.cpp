/*
 * Finds the build's generated data set and reads it back for tests. CopyDataSet copies the Data
 * tree into a test root and then removes the compiled .quib files. Complaints keeps only the log
 * lines that start with WARNING or ERROR. ReadTga parses a TGA header and its 32-bit pixel block.
 */
#include "data_set_files.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "tests/support/e2e_support.h"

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

void CopyDataSet(const fs::path& root)
{
    fs::copy(DataSet() / "Data", root / "Data", fs::copy_options::recursive);
    // Paths are gathered first and removed after the walk, so nothing is deleted while the
    // iterator is still walking the tree. The extension is lowercased, so .QUIB matches too.
    std::vector<fs::path> compiled;
    for (const auto& entry : fs::recursive_directory_iterator(root / "Data")) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (extension == ".quib") {
            compiled.push_back(entry.path());
        }
    }
    for (const fs::path& path : compiled) {
        fs::remove(path);
    }
}

std::string Complaints(const std::string& log)
{
    std::string found;
    for (const std::string& line : e2e::LogLines(log)) {
        // rfind at position 0 matches only at the start of a line, so a WARNING in the middle of a
        // line is not kept.
        if (line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0) {
            found.append(line).append("\n");
        }
    }
    return found;
}

bool ReadTga(const fs::path& path, TgaImage* image)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 18) {
        return false;
    }
    image->imageType = bytes[2];
    // These are little-endian 16-bit fields: bytes 32 and 3 give 32 + 3 * 256 = 800.
    image->width = bytes[12] | bytes[13] << 8;
    image->height = bytes[14] | bytes[15] << 8;
    image->depth = bytes[16];
    // Pixels start after the 18-byte header and the ID field, whose length is held in byte 0.
    const size_t start = 18 + static_cast<size_t>(bytes[0]);
    const size_t size = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
    // Exactly width * height * 4 bytes must follow, so a truncated file or one with trailing data
    // is refused.
    if (image->depth != 32 || bytes.size() != start + size) {
        return false;
    }
    image->pixels.assign(bytes.begin() + static_cast<long>(start), bytes.end());
    return true;
}

}  // namespace data_test
