/*
 * Appends little-endian 3DS chunk data to a byte vector. Begin pushes the chunk's start offset and
 * writes the two-byte id with a four-byte zero length; End pops the innermost offset and patches
 * that length with the bytes written since, header included, so each Begin needs one matching End
 * and chunks nest in stack order. The whole-chunk helpers are such pairs around typed writes, and
 * MinimalFile wraps them in EditorFile.
 */
#include "tests/support/chunk_writer_3ds.h"

#include <cstring>
#include <fstream>

namespace chunks_3ds {

ChunkWriter& ChunkWriter::Begin(uint16_t id)
{
    open_.push_back(data_.size());
    U16(id);
    return U32(0);
}

ChunkWriter& ChunkWriter::End()
{
    // The length covers the six-byte header too: Version writes id, length and a U32, so it ends
    // with length 10.
    const size_t start = open_.back();
    return EndWithLength(static_cast<uint32_t>(data_.size() - start));
}

ChunkWriter& ChunkWriter::EndWithLength(uint32_t length)
{
    const size_t start = open_.back();
    open_.pop_back();
    for (int i = 0; i < 4; ++i) {
        // The length bytes sit after the two id bytes, low byte first, the same order U32 writes.
        data_[start + 2 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    }
    return *this;
}

ChunkWriter& ChunkWriter::U8(uint8_t v)
{
    data_.push_back(v);
    return *this;
}

ChunkWriter& ChunkWriter::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    return U8(static_cast<uint8_t>(v >> 8));
}

ChunkWriter& ChunkWriter::U32(uint32_t v)
{
    U16(static_cast<uint16_t>(v));
    return U16(static_cast<uint16_t>(v >> 16));
}

ChunkWriter& ChunkWriter::F32(float v)
{
    // The float's raw bits are written, so the value comes back exactly.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Name(const std::string& text)
{
    for (char c : text) {
        U8(static_cast<uint8_t>(c));
    }
    return U8(0);
}

ChunkWriter& ChunkWriter::Bytes(const std::vector<uint8_t>& bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkWriter& ChunkWriter::Version(uint32_t version)
{
    return Begin(0x0002).U32(version).End();
}

ChunkWriter& ChunkWriter::ByteColour(uint8_t r, uint8_t g, uint8_t b)
{
    return Begin(0x0011).U8(r).U8(g).U8(b).End();
}

ChunkWriter& ChunkWriter::FloatColour(float r, float g, float b)
{
    return Begin(0x0010).F32(r).F32(g).F32(b).End();
}

ChunkWriter& ChunkWriter::VertexList(const std::vector<Xyz>& vertices)
{
    Begin(0x4110).U16(static_cast<uint16_t>(vertices.size()));
    for (const Xyz& v : vertices) {
        F32(v.x).F32(v.y).F32(v.z);
    }
    return End();
}

ChunkWriter& ChunkWriter::MapCoords(const std::vector<Uv>& coords)
{
    Begin(0x4140).U16(static_cast<uint16_t>(coords.size()));
    for (const Uv& c : coords) {
        F32(c.u).F32(c.v);
    }
    return End();
}

ChunkWriter& ChunkWriter::FaceList(const std::vector<Face>& faces, const std::vector<FaceGroup>& groups)
{
    // The group chunks are opened before the face list is closed, so they lie inside it and count
    // towards its length.
    Begin(0x4120).U16(static_cast<uint16_t>(faces.size()));
    for (const Face& f : faces) {
        U16(f.a).U16(f.b).U16(f.c).U16(f.flags);
    }
    for (const FaceGroup& g : groups) {
        Begin(0x4130).Name(g.material).U16(static_cast<uint16_t>(g.faces.size()));
        for (uint16_t face : g.faces) {
            U16(face);
        }
        End();
    }
    return End();
}

ChunkWriter& ChunkWriter::Material(const std::string& name, const std::string& map, const uint8_t ambient[3],
                                   const uint8_t diffuse[3], const uint8_t specular[3])
{
    Begin(0xAFFF);
    Begin(0xA000).Name(name).End();
    // Each colour property chunk holds a whole nested colour chunk, since ByteColour writes its
    // own Begin and End.
    Begin(0xA010).ByteColour(ambient[0], ambient[1], ambient[2]).End();
    Begin(0xA020).ByteColour(diffuse[0], diffuse[1], diffuse[2]).End();
    Begin(0xA030).ByteColour(specular[0], specular[1], specular[2]).End();
    if (!map.empty()) {
        Begin(0xA200);
        Begin(0x0030).U16(100).End();
        Begin(0xA300).Name(map).End();
        End();
    }
    return End();
}

ChunkWriter& ChunkWriter::LightObject(const std::string& name, Xyz position, const uint8_t colour[3],
                                      const std::vector<float>& ranges)
{
    Begin(0x4000).Name(name);
    Begin(0x4600).F32(position.x).F32(position.y).F32(position.z);
    // The colour and range chunks are written while 0x4600 is still open, so they nest inside it;
    // the two Ends below close 0x4600 and then the object.
    ByteColour(colour[0], colour[1], colour[2]);
    for (float range : ranges) {
        Begin(0x465A).F32(range).End();
    }
    End();
    return End();
}

std::vector<uint8_t> MinimalFile()
{
    const uint8_t orange[3] = {0xFF, 0x80, 0x00};
    return EditorFile([&](ChunkWriter& w) {
        w.Material("Red", "tex.tga", kGrey, kRed, kSpecular);
        // Opens the object and 0x4100 inside it; the End().End() below closes both in reverse
        // order.
        w.Begin(0x4000).Name("Tri").Begin(0x4100);
        w.VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.MapCoords({{0, 0}, {1, 0}, {0, 1}});
        w.FaceList({{0, 1, 2, 7}}, {{"Red", {0}}});
        w.End().End();
        w.LightObject("Lamp", {1, 2, 3}, orange, {40.0f});
    });
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // False if the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace chunks_3ds
