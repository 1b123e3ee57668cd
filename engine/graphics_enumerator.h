#pragma once
// The Graphics Enumerator: lists every adapter, its hardware device and the display modes and
// depth formats the device supports, scores them against the search criteria and selects the
// best. The criteria come from "Graphics.cfg" when it fits the machine, else from a default
// search that is then saved there.
#include <cstddef>
#include <cstdint>

#include "engine/graphics_config.h"
#include "foundation/node_list_class.h"
#include "platform/d3d8/d3d8.h"

// Result codes the graphics start-up passes on.
constexpr int32_t kGraphicsFailure = static_cast<int32_t>(0x82000000);
constexpr int32_t kGraphicsNotStarted = static_cast<int32_t>(0x8200000E);

constexpr uint32_t kMaxModesPerAdapter = 256;

class EnumMode : public NodeClass {
public:
    EnumMode();

    int32_t width;
    int32_t height;
    int32_t refreshRate;  // 0: the adapter's default
    uint32_t behaviourFlags;
    D3DFORMAT format;
    D3DFORMAT depthFormat;
    float score;
};

class EnumDevice : public NodeListClass {
public:
    EnumDevice();

    D3DDEVTYPE deviceType;
    D3DCAPS8 caps;
    char name[128];
    bool canRenderWindowed;
    EnumMode* currentMode;
    uint32_t modeCount;
    bool windowedInUse;
    uint32_t multiSampleType;
};

class EnumAdapter : public NodeListClass {
public:
    EnumAdapter();

    uint32_t ordinal;
    D3DADAPTER_IDENTIFIER8 identifier;
    D3DDISPLAYMODE desktopMode;
    GUID deviceGuid;
    EnumDevice* currentDevice;
    uint32_t deviceCount;
};

class GraphicsEnumerator : public NodeListClass {
public:
    GraphicsEnumerator();
    ~GraphicsEnumerator() override;

    // Builds the tree from direct3D and selects a mode. 0 on success; kGraphicsNotStarted
    // without a Direct3D object; kGraphicsFailure when there is no adapter.
    int32_t Enumerate(bool forceConfig, int32_t width, int32_t height);
    // Scores every mode against search (rescore: from the base score; otherwise the
    // penalties add to the last scores) and, with select, makes the best one current.
    // Returns how many modes end above 0.
    uint32_t ModeSearch(bool rescore, bool select);

    void SetSearchValue(uint32_t flags, uint32_t value);
    void SetSearchGuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    int32_t ClearSearch();

    // Reads "Graphics.cfg" from the working directory into search; true when its GUID names
    // one of the enumerated adapters. A damaged file is logged and kept as "Graphics.cfg.bad".
    bool LoadConfig();
    // Writes search to "Graphics.cfg" in the working directory.
    void SaveConfig();

    bool CheckDepthFormat(EnumAdapter* adapter, D3DFORMAT format, D3DFORMAT depthFormat);

    EnumAdapter* AddAdapter();
    EnumDevice* AddDevice(EnumAdapter* adapter);
    EnumMode* AddMode(EnumDevice* device);
    void RemoveAdapters();

    // Walks: adapters in the order they were added; a device's modes newest first.
    EnumAdapter* FirstAdapter() const;
    EnumAdapter* NextAdapter(EnumAdapter* adapter) const;
    static EnumMode* FirstMode(const EnumDevice* device);
    static EnumMode* NextMode(const EnumMode* mode);

    // The selection CreateDevice works from (null while nothing is enumerated).
    EnumDevice* CurrentDevice() const;
    EnumMode* CurrentMode() const;

    // "score : WxHxHz - format depth", the line the search and the device log for a mode.
    static void FormatScoreLine(const EnumMode* mode, char* out, size_t outSize);

    EnumAdapter* currentAdapter;
    uint32_t adapterCount;
    IDirect3D8* direct3D;  // not owned: the engine creates and releases it
    GraphicsConfig search;
    // A damaged "Graphics.cfg" that could not be moved aside is never written over.
    bool configKeptBack = false;

private:
    void EnumerateAdapter(uint32_t ordinal);
    void LogSearchParameters() const;
};
