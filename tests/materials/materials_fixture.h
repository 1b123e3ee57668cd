/*
 * Gives each materials test a fresh engine whose Material Manager is also the global one, run
 * inside its own scratch directory, which becomes the working directory and holds a "textures"
 * folder joined as the Textures data path. SetUp must run before any helper, and GiveDevice must
 * follow it before Device() or the state readers are used, since they call straight through the
 * engine's device pointer. The byte builders make small TGA and BMP images, and the writers put
 * them under the scratch root. The log readers flush the message manager and read SystemLog.txt
 * from that root, while CountLive walks the manager's children of one type.
 */
#pragma once
// An engine with the Material Manager joined, in a scratch directory with a "Textures" data
// path, optionally with a software device; and builders of small TGA and BMP files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "materials/texture_class.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/windowed_device.h"

namespace materials_test {

namespace fs = std::filesystem;

// Colour in red, green, blue, alpha order; the builders reorder it into the files' blue-first
// layout.
struct Rgba {
    uint8_t r, g, b, a;
};

// A TGA image: rows in file order (bottom row first, as the loader stores them).
inline std::vector<uint8_t> MakeTga(int16_t width, int16_t height, uint8_t bits, const std::vector<Rgba>& pixels,
                                    uint8_t idLength = 0, uint8_t descriptor = 0)
{
    // The 18-byte TGA header. Byte 2 holds image type 2, uncompressed true colour; width and
    // height are little-endian 16-bit values at bytes 12 and 14; byte 16 is the bit depth and byte
    // 17 the descriptor.
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = idLength;
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(width & 0xFF);
    bytes[13] = static_cast<uint8_t>((width >> 8) & 0xFF);
    bytes[14] = static_cast<uint8_t>(height & 0xFF);
    bytes[15] = static_cast<uint8_t>((height >> 8) & 0xFF);
    bytes[16] = bits;
    bytes[17] = descriptor;
    // The image ID follows the header as idLength filler bytes, which a reader must skip to reach
    // the pixels.
    for (int i = 0; i < idLength; ++i) {
        bytes.push_back('i');
    }
    // Only 32 bits gives four bytes per pixel; any other depth, 16 included, writes three. Pixels
    // go out in the order given, with no row flipping.
    const int perPixel = bits / 8 == 4 ? 4 : 3;
    for (const Rgba& p : pixels) {
        bytes.push_back(p.b);
        bytes.push_back(p.g);
        bytes.push_back(p.r);
        if (perPixel == 4) {
            bytes.push_back(p.a);
        }
    }
    return bytes;
}

// Writes value low byte first over four existing bytes, so the buffer must already reach at + 4.
inline void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The file and information headers of a BMP whose pixels start at offset; the file size is
// the buffer's.
inline void PutBmpHeader(std::vector<uint8_t>* bytes, int32_t width, int32_t height, uint16_t bits, uint32_t offset)
{
    (*bytes)[0] = 'B';
    (*bytes)[1] = 'M';
    // The file size at offset 2 is taken from the buffer, so the buffer must have its final length
    // before this call. Then come the pixel offset at 10, the 40-byte info header size at 14,
    // width and height at 18 and 22, one plane at 26 and the bit count at 28; compression stays 0.
    PutU32(bytes, 2, static_cast<uint32_t>(bytes->size()));
    PutU32(bytes, 10, offset);
    PutU32(bytes, 14, 40);
    PutU32(bytes, 18, static_cast<uint32_t>(width));
    PutU32(bytes, 22, static_cast<uint32_t>(height));
    (*bytes)[26] = 1;
    (*bytes)[28] = static_cast<uint8_t>(bits);
}

// A BMP image of rows given top row first; topDown stores them so (negative height).
inline std::vector<uint8_t> MakeBmp(int32_t width, const std::vector<std::vector<Rgba>>& rowsTopFirst, uint16_t bits,
                                    bool topDown)
{
    const int32_t height = static_cast<int32_t>(rowsTopFirst.size());
    // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits is 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31u) / 32u) * 4u;
    // Below 24 bits, a palette of 2^bits four-byte entries sits between the headers and the pixels
    // (8 bits adds 1024 bytes); it stays all zero.
    const uint32_t paletteBytes = bits < 24 ? (4u << bits) : 0u;
    const uint32_t offset = 54 + paletteBytes;
    std::vector<uint8_t> bytes(offset + stride * height, 0);
    PutBmpHeader(&bytes, width, topDown ? -height : height, bits, offset);
    for (int32_t row = 0; row < height; ++row) {
        // A bottom-up file, with positive height, stores the top row last: with 3 rows, row 0
        // lands at file row 2.
        const int32_t fileRow = topDown ? row : height - 1 - row;
        uint8_t* out = bytes.data() + offset + static_cast<size_t>(fileRow) * stride;
        // Pixels are written only for 24-bit images; other depths keep their zeroed rows.
        for (int32_t x = 0; x < width && bits == 24; ++x) {
            out[x * 3] = rowsTopFirst[row][x].b;
            out[x * 3 + 1] = rowsTopFirst[row][x].g;
            out[x * 3 + 2] = rowsTopFirst[row][x].r;
        }
    }
    return bytes;
}

class MaterialsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the scratch directory was not made, ASSERT returns from SetUp, leaving engine_ null,
        // which TearDown checks for.
        ASSERT_TRUE(scratch_.Made());
        scratch_.Dir("config");
        scratch_.Dir("textures");
        // Symlinks are resolved so that root_ equals fs::current_path() after Enter, which the
        // tests compare against.
        root_ = fs::canonical(scratch_.Path());
        // Both variables are set before the engine is constructed; the final argument 1 overwrites
        // values left by an earlier test.
        setenv("QUORVEX_CONFIG_DIR", (root_ / "config").c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        ASSERT_TRUE(scratch_.Enter());
        // Hooks are cleared and installed again for each test, so none carry over from the
        // previous engine.
        g_managerHooks = {};
        InstallMaterialManagerHooks(g_managerHooks);
        engine_ = new GameEngine(reinterpret_cast<HINSTANCE>(1), true, "Velnor");
        engine_->AddPath("textures", kPathTextures, "Textures");
        manager_ = engine_->materialManager;
        // The manager must exist and be the same object as the global g_materialManager.
        ASSERT_NE(manager_, nullptr);
        ASSERT_EQ(g_materialManager, manager_);
    }

    void TearDown() override
    {
        // Shutdown runs before delete, and engine_ is nulled so a second teardown does nothing.
        if (engine_ != nullptr) {
            engine_->Shutdown();
            delete engine_;
            engine_ = nullptr;
        }
        // Hooks are cleared only after the engine is gone; Leave then restores the working
        // directory.
        g_managerHooks = {};
        scratch_.Leave();
    }

    // A windowed device on the engine, as the graphics start-up leaves it.
    void GiveDevice(D3DFORMAT backBuffer = D3DFMT_X8R8G8B8)
    {
        IDirect3D8* d3d = nullptr;
        IDirect3DDevice8* device = nullptr;
        ASSERT_TRUE(d3d8_test::CreateWindowedDevice(64, 64, false, &d3d, &device));
        engine_->direct3D = d3d;
        engine_->device = device;
        engine_->backBufferFormat = backBuffer;
        // The default texture format follows the back buffer, so textures created afterwards use
        // it.
        manager_->defaultTextureFormat = backBuffer;
    }

    // The device goes as the engine lets it go; the textures stay behind it.
    void DropDevice()
    {
        // Only the engine's reference is released and its pointer nulled; textures made on the
        // device stay in the manager.
        if (engine_->device != nullptr) {
            engine_->device->Release();
            engine_->device = nullptr;
        }
    }

    IDirect3DDevice8* Device() const { return engine_->device; }

    DWORD RenderState(D3DRENDERSTATETYPE state) const
    {
        // The starting value is returned unchanged if the getter does not write, so a failed read
        // shows up as a mismatch rather than as 0.
        DWORD value = 0xDEADBEEF;
        Device()->GetRenderState(state, &value);
        return value;
    }

    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const
    {
        DWORD value = 0xDEADBEEF;
        Device()->GetTextureStageState(stage, type, &value);
        return value;
    }

    IDirect3DBaseTexture8* BoundTexture(DWORD stage) const
    {
        // GetTexture adds a COM reference, which is released at once; the returned pointer is for
        // comparison only and is not owned.
        IDirect3DBaseTexture8* texture = nullptr;
        Device()->GetTexture(stage, &texture);
        if (texture != nullptr) {
            texture->Release();
        }
        return texture;
    }

    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        // Parent directories are created here, but not by WriteText, whose directory must already
        // exist.
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream out(root_ / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void WriteText(const std::string& relative, const std::string& text) const
    {
        std::ofstream out(root_ / relative, std::ios::binary);
        out << text;
    }

    std::vector<uint8_t> ReadBytes(const std::string& relative) const
    {
        std::ifstream in(root_ / relative, std::ios::binary);
        // Reads the whole file; a missing file gives an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A texture file in the "Textures" path.
    void WriteTexture(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteBytes("textures/" + name, bytes);
    }

    // A width x height 24-bit TGA of one colour.
    void WriteSolidTga(const std::string& name, int16_t w, int16_t h, Rgba colour, uint8_t bits = 24) const
    {
        WriteTexture(name, MakeTga(w, h, bits, std::vector<Rgba>(static_cast<size_t>(w) * h, colour)));
    }

    std::string Log() const
    {
        // The flush puts everything logged so far into SystemLog.txt, which is read from the
        // scratch root rather than the working directory.
        if (g_messageManager != nullptr) {
            g_messageManager->Flush();
        }
        std::ifstream in(root_ / "SystemLog.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Log lines with the indentation trimmed.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line)) {
            // Only leading spaces are trimmed; a line of nothing but spaces becomes an empty
            // string but is still kept.
            const size_t begin = line.find_first_not_of(' ');
            lines.push_back(begin == std::string::npos ? std::string() : line.substr(begin));
        }
        return lines;
    }

    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // How many log lines hold text.
    int32_t LinesWith(const std::string& text) const
    {
        int32_t count = 0;
        for (const std::string& line : LogLines()) {
            // Counts matching lines, not occurrences: a line holding the text twice adds 1.
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    int32_t LiveMaterials() const { return CountLive(kTypeIdMaterial); }
    int32_t LiveTextures() const { return CountLive(kTypeIdTexture); }

    int32_t CountLive(TypeId type) const
    {
        int32_t count = 0;
        // FindChildByType with a previous node continues after that node; null ends the walk.
        for (NodeClass* node = manager_->FindChildByType(type); node != nullptr;
             node = manager_->FindChildByType(type, node)) {
            ++count;
        }
        return count;
    }

    ScratchDir scratch_{"quorvex-materials"};
    fs::path root_;  // the scratch directory, resolved as the working directory reports it
    GameEngine* engine_ = nullptr;
    MaterialManager* manager_ = nullptr;
};

}  // namespace materials_test
