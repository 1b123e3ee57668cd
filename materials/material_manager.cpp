/*
 * Owns every texture and material as child nodes, and makes, finds, applies and removes them.
 * Textures are shared: a material's layers raise their reference counts, and deletion kills
 * materials first, then the textures no layer holds; killed nodes stay in the child list, flagged
 * dead, until PurgeDead. SetMaterial sends a material's state to the device and remembers it to
 * skip repeats, so anything that changes device state behind it must clear currentMaterial. The
 * BLANK and GLOWBLANK built-ins carry their own type id, which keeps them out of the name lookups
 * and out of group deletion.
 */
#include "materials/material_manager.h"

#include <cstring>
#include <initializer_list>

#include "engine/engine_context.h"
#include "engine/path_record.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "materials/material_class.h"
#include "materials/material_environment.h"
#include "materials/texture_class.h"

MaterialManager* g_materialManager = nullptr;

namespace {

// Far above any real count, so DeleteGroup's test for a count below 1 never frees a built-in
// texture, however many materials let go of it.
constexpr int32_t kBuiltInReferences = 10000;
constexpr uint32_t kBuiltInGroup = 0xFFFFFFFFu;

}  // namespace

// Both built-in kinds share one type id, so the class tells them apart.
MaterialClass* AsMaterial(NodeClass* node)
{
    // The type test admits both kinds and dynamic_cast then picks the class: a built-in texture
    // node passed here gives null, a built-in material gives the material.
    if (node == nullptr || (node->typeId != kTypeIdMaterial && node->typeId != kTypeIdBuiltInBlank)) {
        return nullptr;
    }
    return dynamic_cast<MaterialClass*>(node);
}

TextureClass* AsTexture(NodeClass* node)
{
    if (node == nullptr || (node->typeId != kTypeIdTexture && node->typeId != kTypeIdBuiltInBlank)) {
        return nullptr;
    }
    return dynamic_cast<TextureClass*>(node);
}

// Starts in group 1 with X8R8G8B8 as the texture format and delayed loading off.
MaterialManager::MaterialManager()
    : defaultTextureFormat(D3DFMT_X8R8G8B8), ForceClamp(0), DoMips(0), DelayLoad(0), BLANK(nullptr), GLOWBLANK(nullptr),
      delayedCount(0), packFile(nullptr), packEntryCount(0), packEntryIndex(0), currentGroup(1), textureCount(0),
      materialCount(0), currentMaterial(nullptr), layerCursor(0), definingMaterial(nullptr), packAtEnd(false)
{
    typeId = kTypeIdMaterialManager;
    SetName("Material Manager");
}

// An open pack file still has its log section begun, so both end here. Group 0 kills every
// ordinary material and the textures they leave unused, and DeleteAllTextures kills the remaining
// ordinary textures; built-ins are passed over by type.
MaterialManager::~MaterialManager()
{
    if (packFile != nullptr) {
        std::fclose(packFile);
        packFile = nullptr;
        EndTextureSection();
    }
    DeleteGroup(0);
    DeleteAllTextures();
    PurgeDead();
    BLANK = GLOWBLANK = nullptr;
    currentMaterial = definingMaterial = nullptr;
    if (g_materialManager == this) {
        g_materialManager = nullptr;
    }
    // The built-ins are left to the node list, which deletes every remaining child.
}

// ---- creation and lookup ----

TextureClass* MaterialManager::NewTexture()
{
    TextureClass* t = NewTracked<TextureClass>("TextureClass");
    if (t == nullptr) {
        LogWarningLine("No memory for a texture");
        return nullptr;
    }
    AdoptTexture(t);
    return t;
}

// Every texture, loaded or built, goes through here, so textureCount rises here and falls only in
// KillTexture.
void MaterialManager::AdoptTexture(TextureClass* t)
{
    AddChild(t);
    ++textureCount;
    t->FollowSettings(&defaultTextureFormat, &DoMips);
}

MaterialClass* MaterialManager::NewMaterial()
{
    MaterialClass* m = NewTracked<MaterialClass>("MaterialClass");
    if (m == nullptr) {
        LogWarningLine("No memory for a material");
        return nullptr;
    }
    AddChild(m);
    ++materialCount;
    return m;
}

// Returns the texture already held under the name if there is one, otherwise registers a new one
// in currentGroup. With DelayLoad on, a texture without a colour key is left without pixels for
// LoadDelayedStep; keyed textures always load at once. A failed LoadTGA gives null, and every exit
// ends the log section begun for it.
TextureClass* MaterialManager::LoadTexture(const char* name, uint8_t colourKey, uint8_t mipFlag, uint32_t pathId)
{
    if (name == nullptr) {
        return nullptr;
    }
    // Names are kept to 31 characters; a longer one is looked up as it is kept, so asking
    // again finds the texture instead of making another.
    char kept[32];
    StrCopyN(kept, name, static_cast<int32_t>(sizeof kept));
    if (TextureClass* existing = FindTexture(kept)) {
        return existing;
    }
    if (!IsDataTreeName(kept, "Texture file")) {
        return nullptr;
    }
    BeginTextureSection();
    TextureClass* t = NewTexture();
    if (t == nullptr) {
        EndTextureSection();
        return nullptr;
    }
    StrCopyN(t->fileName, kept, static_cast<int32_t>(sizeof t->fileName));
    t->SetName(t->fileName);
    t->mipFlag = mipFlag;
    t->colourKey = colourKey;
    t->pathId = pathId;
    t->hasSource = 1;
    t->group = currentGroup;
    if (DelayLoad != 0 && colourKey == 0) {
        ++delayedCount;
        EndTextureSection();
        return t;
    }
    if (!t->LoadTGA()) {
        EndTextureSection();
        return nullptr;
    }
    EndTextureSection();
    return t;
}

// A name already in use gives null rather than that texture, unlike LoadTexture. A zero size is
// accepted and makes an empty image.
TextureClass* MaterialManager::CreateSolidTexture(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g,
                                                  uint8_t b, uint8_t a)
{
    if (name == nullptr || FindTexture(name) != nullptr) {
        return nullptr;
    }
    if (w < 0 || h < 0) {
        LogWarningLine("Texture size %d x %d refused : %s", w, h, name);
        return nullptr;
    }
    return BuildSolidTexture(w, h, name, r, g, b, a);
}

// White diffuse, black ambient, specular and emissive, and Power 0, so SetMaterial leaves specular
// off. A null t gives a material without layers.
MaterialClass* MaterialManager::CreateMaterial(TextureClass* t)
{
    MaterialClass* m = NewMaterial();
    if (m == nullptr) {
        return nullptr;
    }
    m->material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m->material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    m->material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    m->material.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    m->material.Power = 0.0f;
    m->blendMode = kBlendNone;
    m->group = currentGroup;
    if (t != nullptr) {
        m->SetLayer(0, t);
    }
    return m;
}

MaterialClass* MaterialManager::CreateSolidMaterial(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g,
                                                    uint8_t b, uint8_t a)
{
    TextureClass* t = CreateSolidTexture(w, h, name, r, g, b, a);
    return t != nullptr ? CreateMaterial(t) : nullptr;
}

// Looks up by the layer-0 file name first, then among layerless materials by node name. A material
// found again gets ForceClamp and glow applied but no alpha check. A new one loads its texture
// with mip flag 0 whenever DoMips is on. Glow is set before the alpha test, so glow with an alpha
// texture ends as Alpha, not Additive.
MaterialClass* MaterialManager::GetMaterial(const char* name, uint8_t glow, uint8_t colourKey, uint8_t mipFlag)
{
    if (name == nullptr) {
        return nullptr;
    }
    MaterialClass* m = FindMaterial(name);
    if (m == nullptr) {
        // A file that could not be read got a material without layers, named after the
        // file: give that one again rather than a new one every call.
        m = FindLayerlessMaterial(name);
    }
    if (m != nullptr) {
        if (ForceClamp != 0) {
            m->clampFlag = 1;
        }
        if (glow != 0) {
            m->blendMode = kBlendAdditive;
        }
        return m;
    }
    TextureClass* t = LoadTexture(name, colourKey, DoMips != 0 ? 0 : mipFlag, kPathTextures);
    m = CreateMaterial(t);
    if (m == nullptr) {
        return nullptr;
    }
    if (t == nullptr) {
        m->SetName(name);
    }
    if (ForceClamp != 0) {
        m->clampFlag = 1;
    }
    if (glow != 0) {
        m->blendMode = kBlendAdditive;
    }
    if (t != nullptr && t->hasAlpha != 0) {
        m->blendMode = kBlendAlpha;
    }
    return m;
}

// Case-insensitive match on the file name, over ordinary textures only, so built-ins never match.
TextureClass* MaterialManager::FindTexture(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (NodeClass* node = FindChildByType(kTypeIdTexture); node != nullptr;
         node = FindChildByType(kTypeIdTexture, node)) {
        TextureClass* t = static_cast<TextureClass*>(node);
        if (NameEqualNoCase(t->fileName, name)) {
            return t;
        }
    }
    return nullptr;
}

// Matches the layer-0 file name, not the node name, and ordinary materials only.
MaterialClass* MaterialManager::FindMaterial(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr;
         node = FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        if (m->layers[0] != nullptr && NameEqualNoCase(m->layers[0]->fileName, name)) {
            return m;
        }
    }
    return nullptr;
}

MaterialClass* MaterialManager::FindLayerlessMaterial(const char* name) const
{
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr;
         node = FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        if (m->layers[0] == nullptr && NameEqualNoCase(m->GetName(), name)) {
            return m;
        }
    }
    return nullptr;
}

// ---- deletion ----

void MaterialManager::DropTextureFromLayers(TextureClass* t)
{
    // Walks every material node, built-ins included, and releases each slot holding t, so a
    // texture in two slots of one material loses two counts.
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        MaterialClass* m = AsMaterial(node);
        if (m == nullptr) {
            continue;
        }
        for (TextureClass*& layer : m->layers) {
            if (layer == t) {
                --t->referenceCount;
                layer = nullptr;
            }
        }
    }
}

void MaterialManager::KillTexture(TextureClass* t)
{
    // A node already killed is refused, so textureCount falls once per texture however often it is
    // killed.
    if (t == nullptr || !IsLiveChild(t)) {
        return;
    }
    DropTextureFromLayers(t);
    Kill(t);
    --textureCount;
}

// Every cached pointer to m is cleared before the kill, so none of them refers to the node once
// PurgeDead removes it.
void MaterialManager::KillMaterial(MaterialClass* m)
{
    if (m == nullptr || !IsLiveChild(m)) {
        return;
    }
    if (currentMaterial == m) {
        currentMaterial = nullptr;
    }
    if (definingMaterial == m) {
        definingMaterial = nullptr;
    }
    if (BLANK == m) {
        BLANK = nullptr;
    }
    if (GLOWBLANK == m) {
        GLOWBLANK = nullptr;
    }
    Kill(m);  // OnKill lets go of the layers
    --materialCount;
}

void MaterialManager::DeleteTexture(TextureClass* t)
{
    KillTexture(t);
}

// The distinct layer textures are collected first because killing the material empties its layers.
// Example: layers rock, rock, moss, with moss also in another live material, give held = rock,
// moss; rock is killed and moss stays. Built-in textures are killed too when the material passed
// is a built-in.
void MaterialManager::KillLayerTextures(MaterialClass* m)
{
    TextureClass* held[kMaxLayers] = {};
    int32_t heldCount = 0;
    for (TextureClass* layer : m->layers) {
        bool seen = layer == nullptr;
        for (int32_t i = 0; i < heldCount && !seen; ++i) {
            seen = held[i] == layer;
        }
        if (!seen) {
            held[heldCount++] = layer;
        }
    }
    KillMaterial(m);
    // A texture another live material still draws with stays.
    for (int32_t i = 0; i < heldCount; ++i) {
        bool shared = false;
        for (NodeClass* node = firstChild; node != nullptr && !shared; node = node->next) {
            MaterialClass* other = AsMaterial(node);
            shared = other != nullptr && IsLiveChild(other) && other->HoldsTexture(held[i]);
        }
        if (!shared) {
            KillTexture(held[i]);
        }
    }
}

void MaterialManager::DeleteMaterial(MaterialClass* m, uint8_t withTextures)
{
    if (m == nullptr) {
        return;
    }
    if (withTextures != 0) {
        KillLayerTextures(m);
    } else {
        KillMaterial(m);
    }
}

// Group 0 does nothing. Every ordinary material's mark is set or cleared, so marks from an earlier
// call are overwritten, not added to.
void MaterialManager::MarkGroup(uint32_t group)
{
    if (group == 0) {
        return;
    }
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr;
         node = FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        m->markFlag = m->group == group ? 1 : 0;
    }
}

void MaterialManager::ClearMarks()
{
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr;
         node = FindChildByType(kTypeIdMaterial, node)) {
        static_cast<MaterialClass*>(node)->markFlag = 0;
    }
}

void MaterialManager::DeleteMarked(uint8_t withTextures)
{
    NodeClass* node = FindChildByType(kTypeIdMaterial);
    while (node != nullptr) {
        // The next material is found before m is deleted. Nothing is purged here, so killed nodes
        // stay until a later PurgeDead.
        NodeClass* following = FindChildByType(kTypeIdMaterial, node);
        MaterialClass* m = static_cast<MaterialClass*>(node);
        if (m->markFlag != 0) {
            DeleteMaterial(m, withTextures);
        }
        node = following;
    }
}

// Group 0 means every ordinary material. Materials go first so their layers' counts fall before
// the texture pass, which then kills any ordinary texture left below a count of 1, whatever its
// group. Built-ins pass both loops by their type id.
void MaterialManager::DeleteGroup(uint32_t group)
{
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        if (node->typeId == kTypeIdMaterial && !node->HasFlag(kNodeDead)) {
            MaterialClass* m = static_cast<MaterialClass*>(node);
            if (group == 0 || m->group == group) {
                KillMaterial(m);
            }
        }
    }
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        if (node->typeId == kTypeIdTexture && !node->HasFlag(kNodeDead)) {
            TextureClass* t = static_cast<TextureClass*>(node);
            if (t->referenceCount < 1) {
                KillTexture(t);
            }
        }
    }
    PurgeDead();
}

void MaterialManager::DeleteAllTextures()
{
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        if (node->typeId == kTypeIdTexture && !node->HasFlag(kNodeDead)) {
            KillTexture(static_cast<TextureClass*>(node));
        }
    }
    textureCount = 0;
}

// ---- device ----

void MaterialManager::SetMaterial(MaterialClass* m)
{
    // A repeat of the current material touches no device state, so changes made to its fields
    // after it was applied reach the device only once another material has been applied in
    // between.
    if (m == currentMaterial) {
        return;
    }
    IDirect3DDevice8* device = EngineDevice();
    if (device == nullptr) {
        return;  // nothing applied, so nothing to remember
    }
    if (m == nullptr) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        currentMaterial = nullptr;
        return;
    }
    currentMaterial = m;
    device->SetMaterial(&m->material);
    // A font always clamps, whatever clampFlag says.
    const DWORD address = (m->fontFlag != 0 || m->clampFlag != 0) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    const DWORD filter = m->pointFlag != 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    DWORD stage = 0;
    for (; stage < static_cast<DWORD>(kMaxLayers) && m->layers[stage] != nullptr; ++stage) {
        IDirect3DTexture8* texture = m->layers[stage]->deviceTexture;
        if (texture == nullptr) {
            continue;
        }
        const LayerStage& s = m->stages[stage];
        device->SetTexture(stage, texture);
        // Only stages 0 and 1 get their own texture coordinate set.
        if (stage < 2) {
            device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        }
        device->SetTextureStageState(stage, D3DTSS_COLOROP, s.colourOp);
        device->SetTextureStageState(stage, D3DTSS_COLORARG1, s.colourArg1);
        device->SetTextureStageState(stage, D3DTSS_COLORARG2, s.colourArg2);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, s.alphaOp);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, s.alphaArg1);
        device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, s.alphaArg2);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSU, address);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSV, address);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
    }
    // Disabling the stage after the last layer ends the cascade; with all eight layers in use
    // there is no such stage.
    if (stage < static_cast<DWORD>(kMaxLayers)) {
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    device->SetRenderState(D3DRS_SPECULARENABLE, m->material.Power > 0.0f ? 1 : 0);
    // Any blend mode turns on an alpha test that rejects pixels with alpha 0.
    if (m->blendMode > 0) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_ALPHAREF, 0);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    } else {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    // No blend: ONE, ZERO, lit, with depth writes. Additive and Subtractive: ONE, ONE, unlit, no
    // depth writes. Alpha: SRCALPHA, INVSRCALPHA, lit, with depth writes. Invert: INVDESTCOLOR,
    // ZERO, unlit, no depth writes.
    DWORD lighting = 1, source = D3DBLEND_ONE, dest = D3DBLEND_ZERO, zWrite = 1;
    switch (m->blendMode) {
    case kBlendAdditive:
    case kBlendSubtractive:
        lighting = 0;
        dest = D3DBLEND_ONE;
        zWrite = 0;
        break;
    case kBlendAlpha:
        source = D3DBLEND_SRCALPHA;
        dest = D3DBLEND_INVSRCALPHA;
        break;
    case kBlendInvert:
        lighting = 0;
        source = D3DBLEND_INVDESTCOLOR;
        zWrite = 0;
        break;
    default:
        break;
    }
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, dest);
    device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
}

// Every texture node, built-ins included, gives up its device texture.
void MaterialManager::ReleaseDeviceTextures()
{
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        if (TextureClass* t = AsTexture(node)) {
            t->ReleaseDeviceTexture();
        }
    }
    // The new device starts from its default states with nothing bound.
    currentMaterial = nullptr;
}

// Remakes only live textures that have a source and no device texture, so a texture that was never
// released is left alone.
void MaterialManager::RestoreDeviceTextures()
{
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        TextureClass* t = AsTexture(node);
        if (t != nullptr && !t->HasFlag(kNodeDead) && t->hasSource != 0 && t->deviceTexture == nullptr) {
            t->CreateDeviceTexture();
        }
    }
    currentMaterial = nullptr;
}

// Matches any live material whose layer-0 file name is name, an ordinary one included, since
// AsMaterial admits both kinds.
MaterialClass* MaterialManager::FindBuiltIn(const char* name) const
{
    for (NodeClass* node = firstChild; node != nullptr; node = node->next) {
        MaterialClass* m = AsMaterial(node);
        if (m != nullptr && !node->HasFlag(kNodeDead) && m->layers[0] != nullptr &&
            NameEqualNoCase(m->layers[0]->fileName, name)) {
            return m;
        }
    }
    return nullptr;
}

// Pixels are laid out in memory as B, G, R, A, the byte order of A8R8G8B8, and any alpha below 255
// marks the texture as having alpha. An 8 x 8 image takes 8 * 8 * 4 = 256 bytes. A zero size makes
// no block and is accepted; a failed allocation kills the new texture.
TextureClass* MaterialManager::BuildSolidTexture(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g,
                                                 uint8_t b, uint8_t a)
{
    TextureClass* t = NewTexture();
    if (t == nullptr) {
        return nullptr;
    }
    StrCopyN(t->fileName, name, static_cast<int32_t>(sizeof t->fileName));
    t->SetName(t->fileName);
    t->group = currentGroup;
    t->width = w;
    t->height = h;
    t->depth = 32;
    t->sourceDepth = 32;
    t->hasSource = 1;
    t->hasAlpha = a < 255 ? 1 : 0;
    const uint32_t byteSize = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(byteSize, "Tex Image", kTrackLineBuffer));
    if (block == nullptr && byteSize > 0) {
        LogWarningLine("No memory for the image of %s", name);
        KillTexture(t);
        return nullptr;
    }
    t->AdoptPixels(block, byteSize);
    for (uint32_t i = 0; i < byteSize; i += 4) {
        block[i] = b;
        block[i + 1] = g;
        block[i + 2] = r;
        block[i + 3] = a;
    }
    t->CreateDeviceTexture();
    return t;
}

// Each call rebuilds both built-ins, killing the old ones with their textures and purging them
// first. Each built-in texture's count is set to 10000 before CreateMaterial adds one, giving
// 10001. BLANK is alpha-blended, with its texture marked as having alpha, and GLOWBLANK is
// additive. The result is BLANK, or null if it could not be made.
MaterialClass* MaterialManager::MakeBlank()
{
    for (const char* name : {"BLANK", "GLOWBLANK"}) {
        if (MaterialClass* old = FindBuiltIn(name)) {
            KillLayerTextures(old);
        }
    }
    PurgeDead();
    // An ordinary texture may already carry a built-in's name; the built-in is made
    // regardless, since the lookups never see it.
    TextureClass* blank = BuildSolidTexture(8, 8, "BLANK", 255, 255, 255, 255);
    if (blank != nullptr) {
        blank->hasAlpha = 1;
        blank->group = kBuiltInGroup;
        blank->referenceCount = kBuiltInReferences;
        blank->typeId = kTypeIdBuiltInBlank;
        BLANK = CreateMaterial(blank);
        if (BLANK != nullptr) {
            BLANK->group = kBuiltInGroup;
            BLANK->blendMode = kBlendAlpha;
            BLANK->typeId = kTypeIdBuiltInBlank;
        }
    }
    TextureClass* glow = BuildSolidTexture(8, 8, "GLOWBLANK", 255, 255, 255, 255);
    if (glow != nullptr) {
        glow->hasAlpha = 0;
        glow->group = kBuiltInGroup;
        glow->referenceCount = kBuiltInReferences;
        glow->typeId = kTypeIdBuiltInBlank;
        GLOWBLANK = CreateMaterial(glow);
        if (GLOWBLANK != nullptr) {
            GLOWBLANK->group = kBuiltInGroup;
            GLOWBLANK->blendMode = kBlendAdditive;
            GLOWBLANK->typeId = kTypeIdBuiltInBlank;
        }
    }
    return BLANK;
}

// ---- reports and delayed loading ----

void MaterialManager::ListTextures()
{
    // Lists ordinary textures only, since built-ins have their own type id.
    if (g_messageManager == nullptr) {
        return;
    }
    LogLine(" ");
    LogLine("----------------- Texture Report ----------------- ");
    LogLine(" ");
    int32_t count = 0;
    for (NodeClass* node = FindChildByType(kTypeIdTexture); node != nullptr;
         node = FindChildByType(kTypeIdTexture, node)) {
        LogLine("Texture - %s", static_cast<TextureClass*>(node)->fileName);
        ++count;
    }
    LogLine("----------------- ------------- ----------------- ");
    LogLine(" ");
    LogLine("Texture Count : %d", count);
    LogLine(" ");
    LogLine("----------------- ------------- ----------------- ");
}

namespace {

// Registered but never decoded: a texture that already has pixels is not decoded again
// (it only lacks a device texture, which RestoreDeviceTextures makes).
bool IsDelayed(const TextureClass* t)
{
    return t != nullptr && t->hasSource != 0 && t->deviceTexture == nullptr && t->pixels == nullptr;
}

}  // namespace

// Handles at most one material per call: the first ordinary material with a delayed layer has
// every delayed layer loaded, then the walk stops, so repeated calls work through the materials.
// delayedCount is reset here, not recounted.
bool MaterialManager::LoadDelayedStep()
{
    delayedCount = 0;
    for (NodeClass* node = FindChildByType(kTypeIdMaterial); node != nullptr;
         node = FindChildByType(kTypeIdMaterial, node)) {
        MaterialClass* m = static_cast<MaterialClass*>(node);
        bool found = false;
        for (TextureClass* layer : m->layers) {
            found = found || IsDelayed(layer);
        }
        if (!found) {
            continue;
        }
        for (int32_t i = 0; i < kMaxLayers; ++i) {
            TextureClass* t = m->layers[i];
            if (!IsDelayed(t)) {
                continue;
            }
            // A file that cannot be read kills the texture, which takes it out of the layer.
            if (t->LoadTGA() && t->hasAlpha != 0) {
                m->blendMode = kBlendAlpha;
            }
        }
        break;
    }
    return false;
}
