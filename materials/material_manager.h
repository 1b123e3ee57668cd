#pragma once
// MaterialManager: the single owner of every texture and material. They are its children
// (newest first); lookups see only live children of the texture or material type, so the
// built-in BLANK and GLOWBLANK (type kTypeIdBuiltInBlank) are reached through their fields
// alone. It applies materials to the device with a one-entry cache, drops and re-creates the
// device textures around a device re-creation, and reads and writes texture packs, texture
// lists and material files.
#include <cstdint>
#include <cstdio>

#include "foundation/node_list_class.h"
#include "platform/d3d8/d3d8.h"

class TextureClass;
class MaterialClass;

// The magic of every pack entry's archive (52 characters, written without a terminator).
extern const char kPakNodeHeader[53];

class MaterialManager : public NodeListClass {
public:
    MaterialManager();
    ~MaterialManager() override;

    // Creation and lookup.
    TextureClass* NewTexture();
    // Makes t a texture child (texture count + 1) whose device textures follow this
    // manager's defaultTextureFormat and DoMips.
    void AdoptTexture(TextureClass* t);
    MaterialClass* NewMaterial();
    // The texture of that file name when one exists (whatever the other arguments), else a
    // new one decoded from pathId (only registered under DelayLoad without colour key).
    // Null when the file cannot be read or the name is refused.
    TextureClass* LoadTexture(const char* name, uint8_t colourKey, uint8_t mipFlag, uint32_t pathId);
    TextureClass* CreateSolidTexture(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g, uint8_t b,
                                     uint8_t a);
    MaterialClass* CreateMaterial(TextureClass* t);
    MaterialClass* CreateSolidMaterial(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g, uint8_t b,
                                       uint8_t a);
    // The material on the texture of that name, loaded from "Textures" when needed. A file
    // that cannot be read gives a material without layers, made once per name.
    MaterialClass* GetMaterial(const char* name, uint8_t glow, uint8_t colourKey, uint8_t mipFlag);
    TextureClass* FindTexture(const char* name) const;
    // The newest material whose layer-0 texture has that file name (case-insensitive).
    MaterialClass* FindMaterial(const char* name) const;

    // Deletion.
    void DeleteTexture(TextureClass* t);
    // withTextures also kills the layer textures that no other live material holds.
    void DeleteMaterial(MaterialClass* m, uint8_t withTextures);
    void MarkGroup(uint32_t group);
    void ClearMarks();
    void DeleteMarked(uint8_t withTextures);
    // The materials of group (all for 0), then every texture nobody holds; purged.
    void DeleteGroup(uint32_t group);
    void DeleteAllTextures();

    // Device.
    void SetMaterial(MaterialClass* m);
    // Forgets the material last applied, so the next SetMaterial sets the device again
    // (after anything else changed the device's texture or blend states).
    void ForgetCurrentMaterial() { currentMaterial = nullptr; }
    void ReleaseDeviceTextures();
    void RestoreDeviceTextures();
    MaterialClass* MakeBlank();

    // Files and reports.
    void ListTextures();
    bool LoadDelayedStep();
    HRESULT LoadTextureList(const char* file);
    HRESULT LoadMaterialFile(const char* file);
    HRESULT ReadMaterialBlock(FILE* file, uint8_t colourKey);

    // Texture packs.
    bool SavePak(const char* file, uint32_t group);
    bool LoadPak(const char* file);
    uint32_t BeginLoadPak(const char* file);
    bool LoadPakStep();
    // Reads a whole pack from an open file (what LoadPak does once it has opened it). A pack
    // whose header cannot be read, or whose entry count the file cannot hold, changes
    // nothing and gives false, with a warning naming it.
    bool ReadPak(FILE* file, const char* name);

    TextureClass* LoadBMPTexture(const char* name, uint8_t colourKey);

    // Fields, in order.
    D3DFORMAT defaultTextureFormat;  // for textures without alpha: the back-buffer format
    uint8_t ForceClamp;
    uint8_t DoMips;
    uint8_t DelayLoad;
    MaterialClass* BLANK;      // built-in Alpha material
    MaterialClass* GLOWBLANK;  // built-in Additive material
    uint32_t delayedCount;
    FILE* packFile;
    int32_t packEntryCount;
    int32_t packEntryIndex;  // loading progress, 0 to packEntryCount
    uint32_t currentGroup;
    int32_t textureCount;
    int32_t materialCount;
    MaterialClass* currentMaterial;   // last put on the device, or null
    int32_t layerCursor;              // the "Mat" block's texture statements
    MaterialClass* definingMaterial;  // the material a "Mat" block is defining, or null

    // Kills t when it is a live texture child (texture count - 1).
    void KillTexture(TextureClass* t);
    // Kills m when it is a live material child (material count - 1), forgetting it as the
    // current or defining material.
    void KillMaterial(MaterialClass* m);
    // Drops every layer that holds t from every material (t is about to go).
    void DropTextureFromLayers(TextureClass* t);

private:
    // Checks the header against the file's size and takes the count and the group; false,
    // with a warning and nothing changed, for a pack that cannot be read.
    bool ReadPakHeader(FILE* file, const char* name);
    // The first steps of LoadPak and BeginLoadPak: finishes a pack still loading, checks the
    // name, opens the pack in "Textures" and takes its header, then makes room for it. The
    // open pack inside the "Texture Loader" section, or null with the section ended and the
    // directory changed back.
    FILE* OpenPak(const char* file);
    // The entries of the open pack, up to its count or to where the file stops.
    void ReadPakEntries(FILE* file);
    void MakeRoomForPak();
    void ReadPakEntry(FILE* file);
    void EndPakLoad();
    void KillLayerTextures(MaterialClass* m);
    MaterialClass* FindLayerlessMaterial(const char* name) const;
    MaterialClass* FindBuiltIn(const char* name) const;
    TextureClass* BuildSolidTexture(int16_t w, int16_t h, const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    bool packAtEnd;  // the open pack's file ran out before its count
};

extern MaterialManager* g_materialManager;

// A child of the manager as a material or a texture (built-ins included), or null.
MaterialClass* AsMaterial(NodeClass* node);
TextureClass* AsTexture(NodeClass* node);
