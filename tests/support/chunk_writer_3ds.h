#pragma once
// Writes 3DS chunk trees for tests: Begin opens a chunk (its length is filled in by End),
// the typed writers append little-endian values, and the helpers below write the common
// chunks. Lengths can be forced to test damaged files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chunks_3ds {

class ChunkWriter {
public:
    ChunkWriter& Begin(uint16_t id);
    ChunkWriter& End();
    // Ends the chunk but writes this length instead of the real one.
    ChunkWriter& EndWithLength(uint32_t length);

    ChunkWriter& U8(uint8_t v);
    ChunkWriter& U16(uint16_t v);
    ChunkWriter& U32(uint32_t v);
    ChunkWriter& F32(float v);
    ChunkWriter& Name(const std::string& text);  // with its terminator
    ChunkWriter& Bytes(const std::vector<uint8_t>& bytes);

    // Whole chunks.
    ChunkWriter& Version(uint32_t version);  // 0x0002
    ChunkWriter& ByteColour(uint8_t r, uint8_t g, uint8_t b);
    ChunkWriter& FloatColour(float r, float g, float b);
    struct Xyz {
        float x, y, z;
    };
    struct Uv {
        float u, v;
    };
    struct Face {
        uint16_t a, b, c, flags;
    };
    struct FaceGroup {
        std::string material;
        std::vector<uint16_t> faces;
    };
    ChunkWriter& VertexList(const std::vector<Xyz>& vertices);
    ChunkWriter& MapCoords(const std::vector<Uv>& coords);
    ChunkWriter& FaceList(const std::vector<Face>& faces, const std::vector<FaceGroup>& groups);
    // A material chunk; an empty map writes no map chunk. Colours as (r, g, b) bytes.
    ChunkWriter& Material(const std::string& name, const std::string& map, const uint8_t ambient[3],
                          const uint8_t diffuse[3], const uint8_t specular[3]);
    // An object holding one light with its colour and each range as an outer-range chunk.
    ChunkWriter& LightObject(const std::string& name, Xyz position, const uint8_t colour[3],
                             const std::vector<float>& ranges);

    const std::vector<uint8_t>& Data() const { return data_; }
    size_t Size() const { return data_.size(); }
    void Patch(size_t at, uint8_t value) { data_.at(at) = value; }

private:
    std::vector<uint8_t> data_;
    std::vector<size_t> open_;
};

// A main chunk (version 3) with an editor chunk around what fill writes.
template <typename Fill>
std::vector<uint8_t> EditorFile(Fill fill, uint32_t version = 3)
{
    ChunkWriter w;
    w.Begin(0x4D4D).Version(version).Begin(0x3D3D);
    fill(w);
    w.End().End();
    return w.Data();
}

// One textured red triangle ("Tri", material "Red" on "tex.tga") and one light object
// ("Lamp" at (1, 2, 3), colour (255, 128, 0), range 40): 281 bytes.
std::vector<uint8_t> MinimalFile();

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace chunks_3ds
