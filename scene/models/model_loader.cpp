// Models from 3DS files: the build that turns a reader's stores into one ModelClass of the
// scene that asked for it.
#include "scene/models/model_loader.h"

#include <cmath>

#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "foundation/type_ids.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "scene/models/group_class.h"
#include "scene/models/light_class.h"
#include "scene/models/model_class.h"
#include "scene/models/reader_3ds.h"
#include "scene/scene_manager.h"

namespace {

// The largest number of faces one group holds; more faces of one material are split.
constexpr uint32_t kMaxGroupFaces = kMaxGroupVertices / 3;
constexpr float kMaxGlowSize = 5.0f;

D3DCOLORVALUE ColourValue(const uint8_t* c)
{
    return D3DCOLORVALUE{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

// A face is drawn only when its indices lie inside its object's vertex array.
bool FaceUsable(const Object3ds* o, const Poly3ds& face)
{
    return o->vertices != nullptr && face.index[0] < o->vertexCount && face.index[1] < o->vertexCount &&
           face.index[2] < o->vertexCount;
}

MaterialClass* MakeGroupMaterial(const Material3ds* m)
{
    MaterialManager* materials = g_materialManager;
    if (materials == nullptr) {
        return nullptr;
    }
    TextureClass* texture = materials->LoadTexture(m->mapName, 0, 1, kPathTextures);
    MaterialClass* material = materials->CreateMaterial(texture);
    if (material == nullptr) {
        return nullptr;
    }
    material->material.Diffuse = ColourValue(m->diffuse);
    material->material.Ambient = ColourValue(m->ambient);
    material->material.Specular = ColourValue(m->specular);
    material->material.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    material->material.Power = m->specularFlag ? 10.0f : 0.0f;
    return material;
}

// Where a load puts the file's vertices, and the cosine of its smooth angle.
struct VertexPlacement {
    float scale;
    Vector3 offset;
    float smoothThreshold;
};

void FillVertex(WorldVertex* out, const Vertex3ds& v, const Poly3ds& face, const VertexPlacement& at)
{
    out->x = v.x * at.scale + at.offset.x;
    out->y = v.y * at.scale + at.offset.y;
    out->z = v.z * at.scale + at.offset.z;
    const float dot = face.nx * v.nx + face.ny * v.ny + face.nz * v.nz;
    const bool smooth = dot > at.smoothThreshold;
    out->nx = smooth ? v.nx : face.nx;
    out->ny = smooth ? v.ny : face.ny;
    out->nz = smooth ? v.nz : face.nz;
    out->diffuse = 0xFFFFFFFFu;
    out->specular = 0;
    out->u = v.u;
    out->v = v.v;
    out->u2 = 0.0f;
    out->v2 = 0.0f;
}

// The object's faces of one material as groups of at most kMaxGroupFaces faces each.
bool BuildGroups(ModelClass* model, const Object3ds* o, uint16_t id, MaterialClass* material, const VertexPlacement& at)
{
    uint32_t count = 0;
    for (uint32_t f = 0; f < o->faceCount; ++f) {
        count += (o->faces[f].materialId == id && FaceUsable(o, o->faces[f])) ? 1 : 0;
    }
    LogLine("Grp poly count : %d", static_cast<int>(count));
    uint32_t face = 0;
    while (count > 0) {
        const uint32_t take = count < kMaxGroupFaces ? count : kMaxGroupFaces;
        GroupClass* group = model->AddGroup(static_cast<uint16_t>(take * 3), material);
        if (group == nullptr) {
            LogErrorLine("Failed to make a model group");
            return false;
        }
        uint32_t written = 0;
        for (; face < o->faceCount && written < take; ++face) {
            const Poly3ds& p = o->faces[face];
            if (p.materialId != id || !FaceUsable(o, p)) {
                continue;
            }
            for (int32_t i = 0; i < 3; ++i) {
                FillVertex(&group->vertices[written * 3 + static_cast<uint32_t>(i)], o->vertices[p.index[i]], p, at);
            }
            ++written;
        }
        count -= take;
    }
    return true;
}

constexpr const char* kGlowTexture = "glow1.tga";

// The glow material made earlier without its texture: named after the texture it lacks.
MaterialClass* UntexturedGlow(const MaterialManager* materials)
{
    for (NodeClass* n = materials->FindChildByType(kTypeIdMaterial); n != nullptr;
         n = materials->FindChildByType(kTypeIdMaterial, n)) {
        MaterialClass* m = static_cast<MaterialClass*>(n);
        if (m->layers[0] == nullptr && NameEqualNoCase(m->GetName(), kGlowTexture)) {
            return m;
        }
    }
    return nullptr;
}

// The one glow material of every model light, made by the first light that needs it and
// carrying that light's colour; without its texture it is made untextured, once.
MaterialClass* GlowMaterial(const LightClass* light)
{
    MaterialManager* materials = g_materialManager;
    if (materials == nullptr) {
        return nullptr;
    }
    MaterialClass* glow = materials->FindMaterial(kGlowTexture);
    if (glow == nullptr) {
        glow = UntexturedGlow(materials);
    }
    if (glow != nullptr) {
        return glow;
    }
    TextureClass* texture = materials->LoadTexture(kGlowTexture, 0, 1, kPathTextures);
    glow = materials->CreateMaterial(texture);
    if (glow == nullptr) {
        return nullptr;
    }
    if (texture == nullptr) {
        glow->SetName(kGlowTexture);
    }
    glow->material.Emissive = light->light.Diffuse;
    glow->material.Emissive.a = 0.0f;
    glow->material.Power = 0.0f;
    return glow;
}

void AddModelLight(ModelClass* model, const Light3ds& source)
{
    LightClass* light = model->AddLight();
    if (light == nullptr) {
        return;
    }
    // A range of zero or less (or no number) lights nothing and shows no glow.
    const bool lit = source.range > 0.0f && std::isfinite(source.range);
    light->range = lit ? source.range : 0.0f;
    light->glowSize = lit ? std::fmin(std::sqrt(source.range * 0.1f), kMaxGlowSize) : 0.0f;
    light->position.SetXYZ(source.x, source.z, source.y);
    light->colour =
        0xFF000000u | (static_cast<uint32_t>(source.r) << 16) | (static_cast<uint32_t>(source.g) << 8) | source.b;
    light->enabled = lit ? 1 : 0;
    D3DLIGHT8& d = light->light;
    d.Type = D3DLIGHT_POINT;
    d.Diffuse = D3DCOLORVALUE{source.r / 255.0f, source.g / 255.0f, source.b / 255.0f, 0.0f};
    d.Specular = d.Diffuse;
    d.Ambient = d.Diffuse;
    d.Range = light->range;
    d.Attenuation0 = 1.0f;
    d.Attenuation1 = lit ? 1.0f / source.range : 0.0f;
    d.Attenuation2 = 0.0f;
    light->glowMaterial = GlowMaterial(light);
}

// One load: the scene that receives the model and the cosine of the smooth angle.
class ModelBuild : public Build3ds {
public:
    ModelBuild(SceneManager& scene, float smoothThreshold) : scene_(scene), smoothThreshold_(smoothThreshold) {}
    void Build(Reader3ds& reader) override;

private:
    SceneManager& scene_;
    float smoothThreshold_;
};

void ModelBuild::Build(Reader3ds& reader)
{
    if (reader.Objects() == nullptr) {
        return;
    }
    ModelClass* model = scene_.NewModel();
    if (model == nullptr) {
        return;
    }
    const VertexPlacement at = {reader.Scale(), scene_.loadOffset, smoothThreshold_};
    for (const Object3ds* o = reader.Objects(); o != nullptr; o = o->next) {
        // Only the entries the face walk filled: the rest are unused.
        for (uint16_t e = 0; e < o->filledIdCount; ++e) {
            const uint16_t id = o->materialIds[e];
            const Material3ds* source = reader.FindMaterialById(id);
            if (source == nullptr) {
                LogErrorLine("Failed to find material");
                return;
            }
            MaterialClass* material = MakeGroupMaterial(source);
            if (!BuildGroups(model, o, id, material, at)) {
                return;
            }
        }
    }
    for (const Light3ds* l = reader.Lights(); l != nullptr; l = l->next) {
        AddModelLight(model, *l);
    }
    model->ComputeBounds();
    model->BuildCollisionPlanes(true);
    model->CreateDeviceObjects();
}

}  // namespace

void Load3DSModel(SceneManager& scene, const char* fileName, float scale, float smoothAngleDeg)
{
    ModelBuild build(scene, std::cos(smoothAngleDeg * 0.017453292f));
    Reader3ds reader;
    reader.ReadFile(fileName, scale, build);
}
