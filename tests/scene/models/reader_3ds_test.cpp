// The 3DS reader on small files written by the chunk writer: what lands in the stores the
// build callback sees, the log lines, and damaged files that must end with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/message_manager.h"
#include "scene/models/reader_3ds.h"
#include "tests/support/chunk_writer_3ds.h"
#include "tests/support/engine_fixture.h"

namespace models_test {
namespace {

using chunks_3ds::ChunkWriter;
using chunks_3ds::EditorFile;
using chunks_3ds::kBlack;
using chunks_3ds::kGrey;
using chunks_3ds::kRed;
using chunks_3ds::kSpecular;
using chunks_3ds::kWhite;

// A copy of the stores as the callback saw them (the reader frees them afterwards).
struct SeenObject {
    std::vector<Vertex3ds> vertices;
    std::vector<Poly3ds> faces;
    uint16_t groupCount;
    std::vector<uint16_t> materialIds;  // the filled entries
};

struct Seen {
    bool called = false;
    std::vector<SeenObject> objects;  // newest first, as listed
    std::vector<Light3ds> lights;
    std::vector<Material3ds> materials;  // as found by the ids the objects list
};

Seen g_seen;

void Snapshot()
{
    g_seen.called = true;
    for (const Object3ds* o = First3DSObject(); o != nullptr; o = o->next) {
        SeenObject s;
        if (o->vertices != nullptr) {
            s.vertices.assign(o->vertices, o->vertices + o->vertexCount);
        }
        if (o->faces != nullptr) {
            s.faces.assign(o->faces, o->faces + o->faceCount);
        }
        s.groupCount = o->groupCount;
        for (uint16_t i = 0; i < o->filledIdCount; ++i) {
            s.materialIds.push_back(o->materialIds[i]);
            if (const Material3ds* m = Find3DSMaterialById(o->materialIds[i])) {
                g_seen.materials.push_back(*m);
            }
        }
        g_seen.objects.push_back(s);
    }
    for (const Light3ds* l = First3DSLight(); l != nullptr; l = l->next) {
        g_seen.lights.push_back(*l);
    }
}

// One triangle object with the given name, its faces in one group of material.
void TriangleObject(ChunkWriter& w, const std::string& name, const std::string& material)
{
    w.Begin(0x4000).Name(name).Begin(0x4100);
    w.VertexList({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    w.FaceList({{0, 1, 2, 0}}, {{material, {0}}});
    w.End().End();
}

class Reader3dsTest : public engine_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_managerHooks = {};
        MakeEngine();
        g_messageManager->SetPriority(8);
        g_seen = Seen();
    }

    void TearDown() override
    {
        EngineFixture::TearDown();
        g_managerHooks = {};
    }

    // Reads bytes as a file; true when no error or warning came.
    bool Read(const std::vector<uint8_t>& bytes, float scale = 1.0f)
    {
        g_seen = Seen();
        g_messageManager->ForgetProblems();
        chunks_3ds::WriteFile("model.3ds", bytes);
        Read3DSFile("model.3ds", scale, Snapshot);
        EXPECT_TRUE(g_seen.called);
        return g_messageManager->FirstProblem()[0] == '\0';
    }

    std::string Problem() const { return g_messageManager->FirstProblem(); }
};

TEST_F(Reader3dsTest, TheMinimalFileGivesOneTexturedTriangleAndOneLight)
{
    const std::vector<uint8_t> file = chunks_3ds::MinimalFile();
    ASSERT_EQ(file.size(), 281u);
    // Spot checks against the known byte layout: the version byte, the material chunk, the
    // first object's header and the light's last float (40.0).
    EXPECT_EQ(file[12], 3);
    EXPECT_EQ(file[0x16], 0xFF);
    EXPECT_EQ(file[0x17], 0xAF);
    EXPECT_EQ(file[0x70], 0x40);
    EXPECT_EQ(file[0x71], 0x7A);
    EXPECT_EQ(file[0x118], 0x42);

    ASSERT_TRUE(Read(file)) << Problem();
    ASSERT_EQ(g_seen.objects.size(), 2u);
    const SeenObject& lamp = g_seen.objects[0];
    EXPECT_TRUE(lamp.vertices.empty());
    EXPECT_TRUE(lamp.faces.empty());
    EXPECT_TRUE(lamp.materialIds.empty());

    const SeenObject& tri = g_seen.objects[1];
    ASSERT_EQ(tri.vertices.size(), 3u);
    const float expected[3][5] = {{-0.0f, 0, 0, 0, 0}, {-1, 0, 0, 1, 0}, {-0.0f, 0, 1, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Vertex3ds& v = tri.vertices[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i][4]) << i;
        EXPECT_EQ(v.nx, 0.0f);
    }
    ASSERT_EQ(tri.faces.size(), 1u);
    EXPECT_EQ(tri.faces[0].index[0], 2u);
    EXPECT_EQ(tri.faces[0].index[1], 1u);
    EXPECT_EQ(tri.faces[0].index[2], 0u);
    EXPECT_EQ(tri.groupCount, 1);
    ASSERT_EQ(tri.materialIds.size(), 1u);
    EXPECT_NE(tri.materialIds[0], 0);
    EXPECT_EQ(tri.faces[0].materialId, tri.materialIds[0]);

    ASSERT_EQ(g_seen.materials.size(), 1u);
    const Material3ds& red = g_seen.materials[0];
    EXPECT_STREQ(red.name, "Red");
    EXPECT_STREQ(red.mapName, "tex.tga");
    EXPECT_EQ(std::vector<uint8_t>(red.ambient, red.ambient + 4), (std::vector<uint8_t>{64, 64, 64, 255}));
    EXPECT_EQ(std::vector<uint8_t>(red.diffuse, red.diffuse + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(red.specular, red.specular + 4), (std::vector<uint8_t>{10, 10, 10, 255}));
    EXPECT_EQ(red.specularFlag, 1);

    ASSERT_EQ(g_seen.lights.size(), 1u);
    const Light3ds& light = g_seen.lights[0];
    EXPECT_FLOAT_EQ(light.x, 1.0f);
    EXPECT_FLOAT_EQ(light.y, 2.0f);
    EXPECT_FLOAT_EQ(light.z, 3.0f);
    EXPECT_FLOAT_EQ(light.range, 40.0f);
    EXPECT_EQ(light.r, 255);
    EXPECT_EQ(light.g, 128);
    EXPECT_EQ(light.b, 0);

    const std::string log = Log();
    for (const char* line :
         {"Reading 3DS file : model.3ds", "Loading Primary block", "3DS File version : 3", "Found Editor data",
          "Loading Material block : 89 bytes", "Create Material : 1", "Read name      : Red",
          "Mat diffuse col : 255,  0,  0", "Found TriMesh data", "Read vertex     1 :      1.000,     0.000,     0.000",
          "Read face     0 :     0,    1,    2,    1,    1,    1", "Light pos :      1.000,     2.000,     3.000",
          "Light col : 255,128,  0"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(Reader3dsTest, VersionsBelowThreeAreRefused)
{
    const uint8_t unused[3] = {1, 1, 1};
    const struct {
        uint32_t version;
        bool read;
    } cases[] = {{2, false}, {3, true}, {4, true}, {0, false}};
    for (const auto& c : cases) {
        const auto file = EditorFile([&](ChunkWriter& w) { w.LightObject("L", {0, 0, 0}, unused, {1.0f}); }, c.version);
        EXPECT_EQ(Read(file), c.read) << c.version;
        EXPECT_EQ(g_seen.lights.size(), c.read ? 1u : 0u) << c.version;
        if (!c.read) {
            EXPECT_EQ(Problem(), "Un-supported file version : " + std::to_string(c.version));
        }
    }
}

TEST_F(Reader3dsTest, AxesWindingScaleAndMapCoordinates)
{
    const uint8_t colour[3] = {1, 2, 3};
    const auto file = EditorFile([&](ChunkWriter& w) {
        w.Begin(0x4000).Name("Mesh").Begin(0x4100);
        // Map coordinates first: they make the vertex array.
        w.MapCoords({{0.25f, 0.75f}, {0, 0}, {1, 1}});
        w.VertexList({{1, 2, 3}, {0, 0, 0}, {0, 0, 0}});
        w.FaceList({{0, 1, 2, 0}}, {});
        w.End().End();
        w.LightObject("L", {1, 2, 3}, colour, {40.0f});
    });
    ASSERT_TRUE(Read(file, 2.0f)) << Problem();
    ASSERT_EQ(g_seen.objects.size(), 2u);
    const SeenObject& mesh = g_seen.objects[1];
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // Vertices stay unscaled; the builder scales them.
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, -1.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].y, 3.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].z, 2.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].v, 0.75f);
    EXPECT_EQ(mesh.faces[0].index[0], 2u);
    EXPECT_EQ(mesh.faces[0].index[2], 0u);
    // No face groups: an empty id list.
    EXPECT_TRUE(mesh.materialIds.empty());
    // Lights keep the file's axes and take the scale.
    ASSERT_EQ(g_seen.lights.size(), 1u);
    EXPECT_FLOAT_EQ(g_seen.lights[0].x, 2.0f);
    EXPECT_FLOAT_EQ(g_seen.lights[0].y, 4.0f);
    EXPECT_FLOAT_EQ(g_seen.lights[0].z, 6.0f);
    EXPECT_FLOAT_EQ(g_seen.lights[0].range, 80.0f);
}

TEST_F(Reader3dsTest, AVertexListOfAnotherCountIsRefused)
{
    const auto file = EditorFile([&](ChunkWriter& w) {
        w.Begin(0x4000).Name("Mesh").Begin(0x4100);
        w.MapCoords({{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        w.VertexList({{1, 2, 3}, {0, 0, 0}, {0, 0, 0}});
        w.End().End();
    });
    EXPECT_FALSE(Read(file));
    EXPECT_EQ(Problem(), "Inconsistent vertex count");
    ASSERT_EQ(g_seen.objects.size(), 1u);
    EXPECT_EQ(g_seen.objects[0].vertices.size(), 4u);
}

TEST_F(Reader3dsTest, NamesKeepTwelveCharactersAndAreReadWhole)
{
    // Long object names (odd and even overhangs) and long material names in the face group:
    // the mesh is still found and the group still gives its faces the material.
    for (const std::string name :
         {"ABCDEFGHIJKL", "ABCDEFGHIJKLM", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNO", "A_long_material_name_of_29_ch"}) {
        const auto file = EditorFile([&](ChunkWriter& w) {
            w.Material(name, "map.tga", kGrey, kRed, kSpecular);
            TriangleObject(w, name, name);
        });
        ASSERT_TRUE(Read(file)) << name << ": " << Problem();
        ASSERT_EQ(g_seen.objects.size(), 1u) << name;
        const SeenObject& o = g_seen.objects[0];
        EXPECT_EQ(o.vertices.size(), 3u) << name;
        ASSERT_EQ(o.materialIds.size(), 1u) << name;
        EXPECT_NE(o.materialIds[0], 0) << name;
        ASSERT_EQ(g_seen.materials.size(), 1u) << name;
        EXPECT_EQ(std::string(g_seen.materials[0].name), name.substr(0, 12)) << name;
        EXPECT_NE(Log().find("Read name      : " + name.substr(0, 12) + "\n"), std::string::npos) << name;
    }
}

TEST_F(Reader3dsTest, ColoursAndTheSpecularFlag)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float r, g, b;
        uint8_t expected[3];
    } floats[] = {
        {1.0f, 0.5f, 0.0f, {255, 127, 0}},
        {1.2f, -0.1f, 0.999f, {50, 231, 254}},  // past 1 the low bits wrap
        {nan, inf, -inf, {0, 255, 0}},          // held at the integer range's ends, then the low bits
        {1e20f, -1e20f, 0.0f, {255, 0, 0}},
    };
    for (const auto& c : floats) {
        const auto file = EditorFile([&](ChunkWriter& w) {
            w.Begin(0xAFFF);
            w.Begin(0xA000).Name("M").End();
            w.Begin(0xA010).FloatColour(c.r, c.g, c.b).End();
            w.Begin(0xA200).Begin(0x0030).U16(100).End().Begin(0xA300).Name("m.tga").End().End();
            w.End();
            TriangleObject(w, "T", "M");
        });
        ASSERT_TRUE(Read(file)) << Problem();
        ASSERT_EQ(g_seen.materials.size(), 1u);
        const Material3ds& m = g_seen.materials[0];
        EXPECT_EQ(std::vector<uint8_t>(m.ambient, m.ambient + 3), std::vector<uint8_t>(c.expected, c.expected + 3))
            << c.r << " " << c.g << " " << c.b;
    }

    const struct {
        const uint8_t* diffuse;
        uint8_t specular[3];
        uint8_t storedDiffuse;
        uint8_t flag;
    } materials[] = {
        {kBlack, {10, 10, 10}, 255, 1},
        {kRed, {9, 255, 255}, 255, 0},
        {kWhite, {255, 9, 255}, 255, 0},
    };
    for (const auto& c : materials) {
        const auto file = EditorFile([&](ChunkWriter& w) {
            w.Material("M", "m.tga", kGrey, c.diffuse, c.specular);
            TriangleObject(w, "T", "M");
        });
        ASSERT_TRUE(Read(file)) << Problem();
        ASSERT_EQ(g_seen.materials.size(), 1u);
        EXPECT_EQ(g_seen.materials[0].diffuse[0], c.storedDiffuse);
        EXPECT_EQ(g_seen.materials[0].specularFlag, c.flag) << static_cast<int>(c.specular[0]);
    }
}

TEST_F(Reader3dsTest, LightsComeFromEachOuterRange)
{
    const uint8_t colour[3] = {10, 20, 30};
    for (const std::vector<float>& ranges : {std::vector<float>{}, {5.0f}, {5.0f, 7.0f}}) {
        const auto file = EditorFile([&](ChunkWriter& w) { w.LightObject("L", {1, 2, 3}, colour, ranges); });
        ASSERT_TRUE(Read(file)) << Problem();
        ASSERT_EQ(g_seen.lights.size(), ranges.size());
        // Newest first.
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_FLOAT_EQ(g_seen.lights[i].range, ranges[ranges.size() - 1 - i]);
            EXPECT_EQ(g_seen.lights[i].g, 20);
        }
        // The light's object is an object with nothing in it.
        ASSERT_EQ(g_seen.objects.size(), 1u);
        EXPECT_TRUE(g_seen.objects[0].vertices.empty());
    }
}

TEST_F(Reader3dsTest, MaterialIdsContinueAcrossFilesWhileTheFileNumberStartsAgain)
{
    const auto file = EditorFile([&](ChunkWriter& w) {
        w.Material("M", "m.tga", kGrey, kRed, kSpecular);
        TriangleObject(w, "T", "M");
    });
    ASSERT_TRUE(Read(file));
    ASSERT_EQ(g_seen.materials.size(), 1u);
    const uint16_t first = g_seen.materials[0].id;
    ASSERT_TRUE(Read(file));
    ASSERT_EQ(g_seen.materials.size(), 1u);
    EXPECT_EQ(g_seen.materials[0].id, first + 1);
    EXPECT_EQ(CountLogLines("Create Material : 1"), 2);
    EXPECT_EQ(CountLogLines("Create Material : 2"), 0);
}

TEST_F(Reader3dsTest, TheMaterialIdListHoldsTheDistinctIdsOfTheFaces)
{
    // Faces 0-3; materials A and B (textured) and C (no map, so no name to find).
    const auto object = [](ChunkWriter& w, const std::vector<ChunkWriter::FaceGroup>& groups) {
        w.Begin(0x4000).Name("T").Begin(0x4100);
        w.VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.FaceList({{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}}, groups);
        w.End().End();
    };
    const struct {
        const char* what;
        std::vector<ChunkWriter::FaceGroup> groups;
        std::vector<int> ids;  // as material letters: 0 none, 1 A, 2 B
        uint16_t groupCount;
    } cases[] = {
        {"two materials", {{"A", {0, 1}}, {"B", {2, 3}}}, {1, 2}, 2},
        {"same material twice", {{"A", {0, 1}}, {"a", {2, 3}}}, {1}, 2},
        {"map-less material first", {{"C", {0}}, {"A", {1, 2, 3}}}, {0, 1}, 2},
        {"map-less material later", {{"A", {0, 1}}, {"C", {2, 3}}}, {1}, 2},
        {"indices past the faces", {{"A", {0, 1, 2, 3, 4, 999}}}, {1}, 1},
    };
    for (const auto& c : cases) {
        const auto file = EditorFile([&](ChunkWriter& w) {
            w.Material("A", "a.tga", kGrey, kRed, kSpecular);
            w.Material("B", "b.tga", kGrey, kRed, kSpecular);
            w.Material("C", "", kGrey, kRed, kSpecular);
            object(w, c.groups);
        });
        ASSERT_TRUE(Read(file)) << c.what << ": " << Problem();
        ASSERT_EQ(g_seen.objects.size(), 1u);
        const SeenObject& o = g_seen.objects[0];
        EXPECT_EQ(o.groupCount, c.groupCount) << c.what;
        ASSERT_EQ(o.materialIds.size(), c.ids.size()) << c.what;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            if (c.ids[i] == 0) {
                EXPECT_EQ(o.materialIds[i], 0) << c.what;
            } else {
                const Material3ds* m = nullptr;
                for (const Material3ds& seen : g_seen.materials) {
                    if (seen.id == o.materialIds[i]) {
                        m = &seen;
                    }
                }
                ASSERT_NE(m, nullptr) << c.what;
                EXPECT_EQ(m->name[0], "AB"[c.ids[i] - 1]) << c.what;
            }
        }
    }
}

TEST_F(Reader3dsTest, UnknownChunksAreSteppedOverOrSkipped)
{
    const auto file = EditorFile([&](ChunkWriter& w) {
        // Before the editor's first known child, an unknown chunk is passed two bytes at a
        // time (its bytes here read as no known id); after one, by its length.
        w.Begin(0x3D3E).U32(0x00000A00).End();
        w.Material("M", "m.tga", kGrey, kRed, kSpecular);
        w.Begin(0x1234).Bytes(std::vector<uint8_t>(11, 0x40)).End();
        w.Begin(0xB000).Bytes({1, 2, 3}).End();  // a known id in the wrong place
        TriangleObject(w, "T", "M");
    });
    ASSERT_TRUE(Read(file)) << Problem();
    ASSERT_EQ(g_seen.objects.size(), 1u);
    EXPECT_EQ(g_seen.objects[0].materialIds.size(), 1u);
    EXPECT_EQ(CountLogLines("Skipping Unknown/Uncoded data"), 2);
}

TEST_F(Reader3dsTest, AChildIsReadFromItsOwnStartWhateverItsSiblingRead)
{
    // A vertex list with padding after its records, and a light's outer range chunk longer
    // than its float: the chunks after them are still found.
    const uint8_t colour[3] = {1, 1, 1};
    const auto file = EditorFile([&](ChunkWriter& w) {
        w.Material("M", "m.tga", kGrey, kRed, kSpecular);
        w.Begin(0x4000).Name("T").Begin(0x4100);
        w.Begin(0x4110).U16(3);
        for (int i = 0; i < 9; ++i) {
            w.F32(static_cast<float>(i));
        }
        w.U32(0x41204120).End();
        w.FaceList({{0, 1, 2, 0}}, {{"M", {0}}});
        w.End().End();
        w.Begin(0x4000).Name("L").Begin(0x4600).F32(0).F32(0).F32(0);
        w.Begin(0x465A).F32(9.0f).U32(0x465A465A).End();
        w.ByteColour(colour[0], colour[1], colour[2]);
        w.End().End();
    });
    ASSERT_TRUE(Read(file)) << Problem();
    ASSERT_EQ(g_seen.objects.size(), 2u);
    EXPECT_EQ(g_seen.objects[1].faces.size(), 1u);
    EXPECT_EQ(g_seen.objects[1].materialIds.size(), 1u);
    ASSERT_EQ(g_seen.lights.size(), 1u);
    EXPECT_FLOAT_EQ(g_seen.lights[0].range, 9.0f);
}

// Damaged files: each ends the read with an error, never a loop or a read outside the file,
// and the callback still sees what came before the damage.
TEST_F(Reader3dsTest, DamagedFilesEndWithAnError)
{
    const std::vector<uint8_t> minimal = chunks_3ds::MinimalFile();
    const auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = minimal;
        for (size_t i = 0; i < bytes.size(); ++i) {
            file[at + i] = bytes[i];
        }
        return file;
    };
    const auto truncated = [&](size_t size) {
        return std::vector<uint8_t>(minimal.begin(), minimal.begin() + size);
    };
    const auto editorWith = [](auto fill) {
        return EditorFile(fill);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* problem;
        size_t objects;
    } cases[] = {
        {"no main chunk", patched(0, {0x4D, 0x4E}), "no main block found", 0},
        {"empty file", {}, "Unexpected end of 3DS file", 0},
        {"zero-length material", patched(0x18, {0, 0, 0, 0}), "Read size mismatch", 0},
        {"child length below a header", patched(0x18, {3, 0, 0, 0}), "Read size mismatch", 0},
        {"child past its parent", patched(0x18, {0xFF, 0xFF, 0, 0}), "Read size mismatch", 0},
        {"zero-length object after the first", patched(0xEB, {0, 0, 0, 0}), "Read size mismatch", 1},
        {"zero-length face group", patched(0xDD, {0, 0, 0, 0}), "Read size mismatch", 1},
        {"truncated inside the vertices", truncated(0x90), "Unexpected end of 3DS file", 0},
        {"truncated inside the version", truncated(10), "attempted oversized skip", 0},
        {"vertex count past its chunk", patched(0x85, {0xFF, 0x00}), "Read size mismatch", 1},
        {"null object name", editorWith([](ChunkWriter& w) { w.Begin(0x4000).U8(0).End(); }), "Null name string found",
         0},
        {"name without terminator", editorWith([](ChunkWriter& w) {
             w.Begin(0x4000).Bytes({'a', 'b', 'c'}).End();
         }),
         "Unterminated name string", 0},
        {"face indices past the group", editorWith([](ChunkWriter& w) {
             w.Begin(0x4000).Name("T").Begin(0x4100).Begin(0x4120).U16(1).U16(0).U16(0).U16(0).U16(0);
             w.Begin(0x4130).Name("M").U16(40).End().End().End().End();
         }),
         "Read size mismatch", 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Read(c.file)) << c.what;
        EXPECT_EQ(Problem(), c.problem) << c.what;
        EXPECT_EQ(g_seen.objects.size(), c.objects) << c.what;
    }
    // A main chunk that claims more than the file holds is read as far as the file goes.
    std::vector<uint8_t> longer = patched(2, {0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_TRUE(Read(longer)) << Problem();
    EXPECT_EQ(g_seen.objects.size(), 2u);
}

TEST_F(Reader3dsTest, AFileThatCannotBeOpenedGivesAWarningAndNoCallback)
{
    g_messageManager->ForgetProblems();
    Read3DSFile("missing.3ds", 1.0f, Snapshot);
    EXPECT_FALSE(g_seen.called);
    EXPECT_EQ(Problem(), "Failed to open missing.3ds");
}

TEST_F(Reader3dsTest, AFileOpenedAloneGivesItsLongNames)
{
    g_messageManager->ForgetProblems();
    EXPECT_FALSE(Open3DSFile("missing.3ds"));
    EXPECT_EQ(Problem(), "Failed to open missing.3ds");

    ChunkWriter w;
    w.Name("Short").Name("A_name_longer_than_twelve").Name("Cut_to_seven_here").Name("Tail").Name("Ab");
    w.Name("Tail").U8(0);
    chunks_3ds::WriteFile("names.bin", w.Data());
    g_messageManager->ForgetProblems();
    ASSERT_TRUE(Open3DSFile("names.bin"));
    const struct {
        int32_t size;
        const char* kept;  // null: the destination is not touched
        uint32_t bytes;    // the whole name is read, whatever is kept
    } reads[] = {{64, "Short", 6},   {64, "A_name_longer_than_twelve", 26},
                 {8, "Cut_to_", 18}, {0, nullptr, 0},
                 {1, "", 5},         {2, "A", 3},
                 {64, "Tail", 5}};
    constexpr size_t kGuarded = 64;
    for (const auto& c : reads) {
        // Heap storage, so that a write past the given size shows even without ASan.
        std::vector<char> name(kGuarded, '#');
        EXPECT_EQ(Read3DSLongName(name.data(), c.size), c.bytes) << c.size;
        for (size_t i = static_cast<size_t>(c.size); i < kGuarded; ++i) {
            EXPECT_EQ(name[i], '#') << "size " << c.size << " wrote at " << i;
        }
        if (c.kept != nullptr) {
            EXPECT_STREQ(name.data(), c.kept);
            EXPECT_EQ(CountLogLines(std::string("Read long name : ") + c.kept), 1) << c.kept;
        }
    }
    EXPECT_EQ(Problem(), "");
    // The zero byte at the end starts no name.
    char name[64];
    EXPECT_EQ(Read3DSLongName(name, 64), 0u);
    EXPECT_STREQ(name, "Default Name");
    EXPECT_EQ(Problem(), "Null name string found");
    Close3DSFile();
    EXPECT_EQ(Read3DSLongName(name, 64), 0u);
    EXPECT_STREQ(name, "Default Name");

    // A read after a file opened alone reads its own file.
    ASSERT_TRUE(Open3DSFile("names.bin"));
    EXPECT_TRUE(Read(chunks_3ds::MinimalFile())) << Problem();
    EXPECT_EQ(g_seen.objects.size(), 2u);
}

// Whatever ends a read (no file open, a name that starts with its terminator, one that runs
// past the end), the destination is a string within its size, one byte included.
TEST_F(Reader3dsTest, EveryFailedLongNameReadLeavesATerminatedName)
{
    chunks_3ds::WriteFile("null-name.bin", ChunkWriter().U8(0).Data());
    chunks_3ds::WriteFile("unterminated.bin", ChunkWriter().U8('A').U8('b').Data());
    const struct {
        const char* file;  // null: no file open
        const char* problem;
    } reads[] = {
        {nullptr, ""}, {"null-name.bin", "Null name string found"}, {"unterminated.bin", "Unterminated name string"}};
    constexpr size_t kGuarded = 64;
    for (const auto& c : reads) {
        for (int32_t size : {1, 2, 8, 64}) {
            Close3DSFile();
            if (c.file != nullptr) {
                ASSERT_TRUE(Open3DSFile(c.file)) << c.file;
            }
            g_messageManager->ForgetProblems();
            std::vector<char> name(kGuarded, '#');
            const std::string shown =
                std::string(c.file != nullptr ? c.file : "no file") + ", size " + std::to_string(size);
            EXPECT_EQ(Read3DSLongName(name.data(), size), 0u) << shown;
            const bool ended = std::memchr(name.data(), '\0', static_cast<size_t>(size)) != nullptr;
            ASSERT_TRUE(ended) << shown;
            EXPECT_EQ(std::string(name.data()), std::string("Default Name").substr(0, static_cast<size_t>(size) - 1))
                << shown;
            for (size_t i = static_cast<size_t>(size); i < kGuarded; ++i) {
                EXPECT_EQ(name[i], '#') << shown << " wrote at " << i;
            }
            EXPECT_EQ(Problem(), c.problem) << shown;
        }
    }
    Close3DSFile();
}

// What the callback saw of the stores as it cleared and freed them piece by piece.
struct Piecemeal {
    bool arraysCleared = false;
    bool lightsFreed = false;
    bool objectsFreed = false;
};
Piecemeal g_piecemeal;

void ClearPieceByPiece()
{
    g_seen.called = true;
    Object3ds* tri = First3DSObject() != nullptr ? First3DSObject()->next : nullptr;  // after the lamp
    if (tri == nullptr) {
        return;
    }
    Clear3DSVertices(tri);
    Clear3DSFaces(tri);
    Clear3DSVertices(tri);  // a second time: nothing is left to clear
    g_piecemeal.arraysCleared =
        tri->vertices == nullptr && tri->vertexCount == 0 && tri->faces == nullptr && tri->faceCount == 0;
    Free3DSLights();
    g_piecemeal.lightsFreed = First3DSLight() == nullptr && First3DSObject() != nullptr;
    Free3DSObjects();
    g_piecemeal.objectsFreed = First3DSObject() == nullptr;
}

TEST_F(Reader3dsTest, StoresAreClearedAndFreedPieceByPiece)
{
    g_piecemeal = Piecemeal();
    chunks_3ds::WriteFile("model.3ds", chunks_3ds::MinimalFile());
    Read3DSFile("model.3ds", 1.0f, ClearPieceByPiece);
    ASSERT_TRUE(g_seen.called);
    EXPECT_TRUE(g_piecemeal.arraysCleared);
    EXPECT_TRUE(g_piecemeal.lightsFreed);
    EXPECT_TRUE(g_piecemeal.objectsFreed);
    // Each array is logged once, as it is cleared; the reader's own freeing finds nothing left.
    EXPECT_EQ(CountLogLines("Cleared 3DS verts : 3"), 1);
    EXPECT_EQ(CountLogLines("Cleared 3DS polys : 1"), 1);
}

// A build with state of its own: the objects and the first material id it saw, the scale, and
// whether its stores were still whole after another reader read a file from inside it.
class RecordingBuild : public Build3ds {
public:
    explicit RecordingBuild(const char* nestedFile = nullptr) : nestedFile_(nestedFile) {}

    void Build(Reader3ds& reader) override
    {
        objects = CountObjects(reader);
        for (const Object3ds* o = reader.Objects(); o != nullptr && materialId == 0; o = o->next) {
            if (o->filledIdCount > 0 && reader.FindMaterialById(o->materialIds[0]) != nullptr) {
                materialId = o->materialIds[0];
            }
        }
        programReaderEmpty = First3DSObject() == nullptr;
        if (nestedFile_ != nullptr) {
            nested = std::make_unique<RecordingBuild>();
            Reader3ds inner;
            inner.ReadFile(nestedFile_, 2.0f, *nested);
        }
        objectsAfterNested = CountObjects(reader);
        scale = reader.Scale();
    }

    static int CountObjects(const Reader3ds& reader)
    {
        int n = 0;
        for (const Object3ds* o = reader.Objects(); o != nullptr; o = o->next) {
            ++n;
        }
        return n;
    }

    int objects = 0;
    int objectsAfterNested = 0;
    uint16_t materialId = 0;
    float scale = 0.0f;
    bool programReaderEmpty = false;
    std::unique_ptr<RecordingBuild> nested;

private:
    const char* nestedFile_;
};

TEST_F(Reader3dsTest, ReadersOfTheirOwnBuildWithTheirOwnStateAndMayNest)
{
    chunks_3ds::WriteFile("outer.3ds", chunks_3ds::MinimalFile());
    chunks_3ds::WriteFile("inner.3ds", EditorFile([&](ChunkWriter& w) {
                              w.Material("M", "m.tga", kGrey, kRed, kSpecular);
                              TriangleObject(w, "T", "M");
                          }));
    RecordingBuild build("inner.3ds");
    Reader3ds reader;
    reader.ReadFile("outer.3ds", 1.5f, build);
    EXPECT_EQ(g_messageManager->FirstProblem(), std::string()) << Problem();
    EXPECT_EQ(build.objects, 2);
    // The inner read has stores of its own: the outer ones are whole after it.
    EXPECT_EQ(build.objectsAfterNested, 2);
    EXPECT_FLOAT_EQ(build.scale, 1.5f);
    EXPECT_TRUE(build.programReaderEmpty);
    ASSERT_NE(build.nested, nullptr);
    EXPECT_EQ(build.nested->objects, 1);
    EXPECT_FLOAT_EQ(build.nested->scale, 2.0f);
    // Material ids are program-wide, whichever reader makes them.
    ASSERT_NE(build.materialId, 0);
    EXPECT_EQ(build.nested->materialId, build.materialId + 1);
    // Each reader freed its stores when its build returned.
    EXPECT_EQ(reader.Objects(), nullptr);
    EXPECT_EQ(First3DSObject(), nullptr);
}

TEST_F(Reader3dsTest, DisplayNames)
{
    EXPECT_STREQ(ChunkDisplayName(0x4D4D), "Primary");
    EXPECT_STREQ(ChunkDisplayName(0x4120), "Face list type1");
    EXPECT_STREQ(ChunkDisplayName(0xAFFF), "Material");
    EXPECT_STREQ(ChunkDisplayName(0x0002), "INVALID OPCODE");
}

}  // namespace
}  // namespace models_test
