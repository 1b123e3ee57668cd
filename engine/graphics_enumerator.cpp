/*
 * Builds a tree of the display hardware under the enumerator node: one adapter child per Direct3D
 * adapter, each with one HAL device whose children are display modes paired with each depth format
 * that passes a check. Enumerate empties the tree, fills it, then searches with either the saved
 * config or a default search that it saves. ModeSearch scores the modes against the search and
 * makes the best one current, which CurrentDevice and CurrentMode return.
 */
#include "engine/graphics_enumerator.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/display_formats.h"
#include "engine/mode_score.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/types/little_endian.h"

namespace {

// The depth formats tried for every display format, in this order. Each one that passes adds its
// own mode, so one display mode can yield up to seven entries.
const D3DFORMAT kDepthCandidates[] = {
    D3DFMT_D16_LOCKABLE, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24X4S4,
};

// Hardware transform and lighting gives hardware vertex processing, plus a pure device when the
// caps allow one; otherwise vertex processing is software.
uint32_t ModeBehaviourFlags(const D3DCAPS8& caps)
{
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
            flags |= D3DCREATE_PUREDEVICE;
        }
        return flags;
    }
    return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

}  // namespace

EnumMode::EnumMode()
    : width(0), height(0), refreshRate(0), behaviourFlags(0), format(D3DFMT_UNKNOWN), depthFormat(D3DFMT_UNKNOWN),
      score(0.0f)
{
    typeId = kTypeIdEnumMode;
}

EnumDevice::EnumDevice()
    : deviceType(D3DDEVTYPE_HAL), caps{}, name{}, canRenderWindowed(false), currentMode(nullptr), modeCount(0),
      windowedInUse(false), multiSampleType(0)
{
    typeId = kTypeIdEnumDevice;
}

EnumAdapter::EnumAdapter()
    : ordinal(0), identifier{}, desktopMode{}, deviceGuid{}, currentDevice(nullptr), deviceCount(0)
{
    typeId = kTypeIdEnumAdapter;
}

// search starts zeroed with no flags. direct3D must be set before Enumerate, which returns
// kGraphicsNotStarted without it.
GraphicsEnumerator::GraphicsEnumerator() : currentAdapter(nullptr), adapterCount(0), direct3D(nullptr), search{}
{
    typeId = kTypeIdGraphicsEnumerator;
    SetName("Graphics Enumerator");
}

GraphicsEnumerator::~GraphicsEnumerator()
{
    RemoveAdapters();
}

// Appends after the last child so adapters keep ordinal order, and the first adapter added becomes
// current. A failed allocation returns null and changes nothing, so that ordinal is skipped.
EnumAdapter* GraphicsEnumerator::AddAdapter()
{
    EnumAdapter* adapter = new (std::nothrow) EnumAdapter();
    if (adapter == nullptr) {
        return nullptr;
    }
    NodeClass* last = LastChild();
    if (last != nullptr) {
        InsertAfter(last, adapter);
    } else {
        AddChild(adapter);
    }
    ++adapterCount;
    if (currentAdapter == nullptr) {
        currentAdapter = adapter;
    }
    return adapter;
}

// The first device added becomes the adapter's current one; EnumerateAdapter adds exactly one per
// adapter.
EnumDevice* GraphicsEnumerator::AddDevice(EnumAdapter* adapter)
{
    if (adapter == nullptr) {
        return nullptr;
    }
    EnumDevice* device = new (std::nothrow) EnumDevice();
    if (device == nullptr) {
        return nullptr;
    }
    adapter->AddChild(device);
    ++adapter->deviceCount;
    if (adapter->currentDevice == nullptr) {
        adapter->currentDevice = device;
    }
    return device;
}

// The first mode added is current until ModeSearch selects another.
EnumMode* GraphicsEnumerator::AddMode(EnumDevice* device)
{
    if (device == nullptr) {
        return nullptr;
    }
    EnumMode* mode = new (std::nothrow) EnumMode();
    if (mode == nullptr) {
        return nullptr;
    }
    device->AddChild(mode);
    ++device->modeCount;
    if (device->currentMode == nullptr) {
        device->currentMode = mode;
    }
    return mode;
}

// Every adapter is passed to Kill during the walk, and PurgeDead runs only afterwards. Zeroing the
// pointer and count lets the next AddAdapter make its adapter current again.
void GraphicsEnumerator::RemoveAdapters()
{
    for (EnumAdapter* adapter = FirstAdapter(); adapter != nullptr; adapter = NextAdapter(adapter)) {
        Kill(adapter);
    }
    PurgeDead();
    currentAdapter = nullptr;
    adapterCount = 0;
}

EnumAdapter* GraphicsEnumerator::FirstAdapter() const
{
    return static_cast<EnumAdapter*>(FindChildByType(kTypeIdEnumAdapter));
}

EnumAdapter* GraphicsEnumerator::NextAdapter(EnumAdapter* adapter) const
{
    return static_cast<EnumAdapter*>(FindChildByType(kTypeIdEnumAdapter, adapter));
}

EnumMode* GraphicsEnumerator::FirstMode(const EnumDevice* device)
{
    return device != nullptr ? static_cast<EnumMode*>(device->FindChildByType(kTypeIdEnumMode)) : nullptr;
}

// Searches the parent's children for the next mode after this one. A null mode, or one with no
// parent, ends the walk with null.
EnumMode* GraphicsEnumerator::NextMode(const EnumMode* mode)
{
    if (mode == nullptr || mode->parent == nullptr) {
        return nullptr;
    }
    return static_cast<EnumMode*>(mode->parent->FindChildByType(kTypeIdEnumMode, const_cast<EnumMode*>(mode)));
}

EnumDevice* GraphicsEnumerator::CurrentDevice() const
{
    return currentAdapter != nullptr ? currentAdapter->currentDevice : nullptr;
}

EnumMode* GraphicsEnumerator::CurrentMode() const
{
    EnumDevice* device = CurrentDevice();
    return device != nullptr ? device->currentMode : nullptr;
}

// Each bit of flags picks a field that takes value, so one call can set several fields.
// kConfigWindowed, the support bits and kConfigAdapterGuid only mark their flag. Flags are ORed in
// here and removed only by ClearSearch.
void GraphicsEnumerator::SetSearchValue(uint32_t flags, uint32_t value)
{
    if (flags & kConfigWidth) {
        search.width = static_cast<int32_t>(value);
    }
    if (flags & kConfigHeight) {
        search.height = static_cast<int32_t>(value);
    }
    if (flags & kConfigColourBits) {
        search.colourBits = value;
    }
    if (flags & kConfigDepthBits) {
        search.depthBits = value;
    }
    if (flags & kConfigStencilBits) {
        search.stencilBits = value;
    }
    if (flags & kConfigMinRefresh) {
        search.minRefresh = value;
    }
    if (flags & kConfigMaxRefresh) {
        search.maxRefresh = value;
    }
    search.flags |= flags;
}

// a becomes Data1; b's low and high halves become Data2 and Data3; c then d give Data4's bytes in
// little-endian order. For example, b = 0x22221111 gives Data2 0x1111 and Data3 0x2222.
void GraphicsEnumerator::SetSearchGuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint8_t bytes[16];
    const uint32_t words[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        WriteLittleEndian32(bytes + i * 4, words[i]);
    }
    search.adapterGuid.Data1 = a;
    search.adapterGuid.Data2 = ReadLittleEndian16(bytes + 4);
    search.adapterGuid.Data3 = ReadLittleEndian16(bytes + 6);
    std::memcpy(search.adapterGuid.Data4, bytes + 8, 8);
    search.flags |= kConfigAdapterGuid;
}

int32_t GraphicsEnumerator::ClearSearch()
{
    search = GraphicsConfig{};
    return 0;
}

// Returns true only when the file is read whole and its GUID matches an enumerated adapter. On a
// mismatch, search still holds the file's values. configKeptBack, reset on each call, is set for a
// special file or an unmovable damaged one, and it stops SaveConfig from overwriting that file.
bool GraphicsEnumerator::LoadConfig()
{
    GraphicsConfig loaded{};
    char kept[MAX_PATH];
    configKeptBack = false;
    const ConfigReadResult result = ReadGraphicsConfig(kGraphicsConfigFile, &loaded, kept, sizeof kept);
    if (result == ConfigReadResult::Damaged) {
        LogWarningLine("%s is damaged; kept as %s and searched afresh", kGraphicsConfigFile, kept);
        return false;
    }
    if (result == ConfigReadResult::NotARegularFile) {
        LogWarningLine("%s is not a regular file; it is left as it is and searched afresh", kGraphicsConfigFile);
        configKeptBack = true;
        return false;
    }
    if (result == ConfigReadResult::DamagedNotKept) {
        LogWarningLine("%s is damaged and cannot be kept aside; it is left as it is and searched afresh",
                       kGraphicsConfigFile);
        configKeptBack = true;
        return false;
    }
    // Only Missing is left here: a fresh search, with no warning.
    if (result != ConfigReadResult::Ok) {
        return false;
    }
    search = loaded;
    // Any enumerated adapter counts, not only the first: a file saved for a later adapter
    // must not be thrown away at every start.
    for (EnumAdapter* adapter = FirstAdapter(); adapter != nullptr; adapter = NextAdapter(adapter)) {
        if (SameGuid(adapter->deviceGuid, search.adapterGuid)) {
            return true;
        }
    }
    return false;
}

void GraphicsEnumerator::SaveConfig()
{
    if (configKeptBack) {
        return;  // the damaged file found could not be kept elsewhere
    }
    if (!WriteGraphicsConfig(kGraphicsConfigFile, search)) {
        LogWarningLine("Could not write %s", kGraphicsConfigFile);
    }
}

// A depth format counts only when the HAL accepts it as a depth-stencil surface for this display
// format. It must also match that format used as both adapter and render-target format.
bool GraphicsEnumerator::CheckDepthFormat(EnumAdapter* adapter, D3DFORMAT format, D3DFORMAT depthFormat)
{
    if (adapter == nullptr || direct3D == nullptr) {
        return false;
    }
    if (FAILED(direct3D->CheckDeviceFormat(adapter->ordinal, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, depthFormat))) {
        return false;
    }
    return SUCCEEDED(direct3D->CheckDepthStencilMatch(adapter->ordinal, D3DDEVTYPE_HAL, format, format, depthFormat));
}

// Fills one adapter node with its identity, desktop mode and GUID, then one HAL device whose modes
// are each usable display mode paired with each passing depth format.
void GraphicsEnumerator::EnumerateAdapter(uint32_t ordinal)
{
    EnumAdapter* adapter = AddAdapter();
    if (adapter == nullptr) {
        return;
    }
    adapter->ordinal = ordinal;
    char text[128];
    std::snprintf(text, sizeof text, "Adapter : %u", ordinal);
    adapter->SetName(text);

    direct3D->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);
    adapter->identifier.Description[sizeof adapter->identifier.Description - 1] = '\0';
    direct3D->GetAdapterDisplayMode(ordinal, &adapter->desktopMode);
    adapter->deviceGuid = adapter->identifier.DeviceIdentifier;

    // Modes past kMaxModesPerAdapter are never asked for. A failed EnumAdapterModes leaves no gap,
    // because collected only advances on success, so collected can be less than count.
    D3DDISPLAYMODE modes[kMaxModesPerAdapter];
    uint32_t count = direct3D->GetAdapterModeCount(ordinal);
    if (count > kMaxModesPerAdapter) {
        count = kMaxModesPerAdapter;
    }
    uint32_t collected = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (SUCCEEDED(direct3D->EnumAdapterModes(ordinal, i, &modes[collected]))) {
            ++collected;
        }
    }
    // Stable by width alone: equal widths keep the adapter's order.
    for (uint32_t i = 1; i < collected; ++i) {
        // Insertion sort: a mode moves left only past strictly wider ones. Widths 800, 640, 640
        // become 640, 640, 800, with the two 640s in their first order.
        for (uint32_t k = i; k > 0 && modes[k - 1].Width > modes[k].Width; --k) {
            const D3DDISPLAYMODE swap = modes[k];
            modes[k] = modes[k - 1];
            modes[k - 1] = swap;
        }
    }

    EnumDevice* device = AddDevice(adapter);
    if (device == nullptr) {
        return;
    }
    device->deviceType = D3DDEVTYPE_HAL;
    // The caps are read once per adapter; all of the device's modes share them and the behaviour
    // flags taken from them.
    direct3D->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &device->caps);
    StrCopyN(device->name, adapter->identifier.Description, static_cast<int32_t>(sizeof device->name));
    device->SetName(device->name);
    LogPriorityLine(kLogLevelEveryMode, "%s", "");
    LogPriorityLine(kLogLevelEveryMode, "%s", "");
    LogPriorityLine(kLogLevelEveryMode, "o-------- %s ---------0", device->name);
    LogPriorityLine(kLogLevelEveryMode, "%s", "");
    // canRenderWindowed becomes true below only if some display format passes the device-type
    // check and the caps allow windowed rendering.
    device->canRenderWindowed = false;
    device->windowedInUse = false;
    device->multiSampleType = 0;

    const uint32_t behaviour = ModeBehaviourFlags(device->caps);
    for (uint32_t i = 0; i < collected; ++i) {
        const D3DDISPLAYMODE& display = modes[i];
        // The check is for full screen, with the display format as its own back buffer. A failing
        // format is skipped along with all its depth candidates.
        if (FAILED(direct3D->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, display.Format, display.Format, FALSE))) {
            continue;
        }
        if (device->caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) {
            device->canRenderWindowed = true;
        }
        for (D3DFORMAT depth : kDepthCandidates) {
            if (!CheckDepthFormat(adapter, display.Format, depth)) {
                continue;
            }
            EnumMode* mode = AddMode(device);
            if (mode == nullptr) {
                return;
            }
            mode->width = static_cast<int32_t>(display.Width);
            mode->height = static_cast<int32_t>(display.Height);
            mode->refreshRate = static_cast<int32_t>(display.RefreshRate);
            mode->format = display.Format;
            mode->behaviourFlags = behaviour;
            mode->depthFormat = depth;
            char formatName[kFormatNameWidth + 1];
            char depthName[kFormatNameWidth + 1];
            FormatNameOr(mode->format, formatName);
            FormatNameOr(mode->depthFormat, depthName);
            LogPriorityLine(kLogLevelEveryMode, "%4dx%4dx%3dHz - %s%s", mode->width, mode->height, mode->refreshRate,
                            formatName, depthName);
            std::snprintf(text, sizeof text, "%4dx%4dx%3dHz - %u Bit", mode->width, mode->height, mode->refreshRate,
                          FormatBits(mode->format));
            mode->SetName(text);
        }
    }
}

// Rebuilds the tree on every call. A loaded config that matches an adapter is searched with as it
// stands and not saved. Otherwise, or when forceConfig is set, a default search is run and saved:
// the given size, 32-bit colour, 16-bit depth and a refresh range of 60 to 60.
int32_t GraphicsEnumerator::Enumerate(bool forceConfig, int32_t width, int32_t height)
{
    if (direct3D == nullptr) {
        return kGraphicsNotStarted;
    }
    RemoveAdapters();
    LogLine("Enumeration {");
    LogIndent();

    const uint32_t adapters = direct3D->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < adapters; ++ordinal) {
        EnumerateAdapter(ordinal);
    }
    // When no adapter could be added, the caller gets kGraphicsFailure, which StartUp passes on.
    if (adapterCount == 0) {
        LogOutdent();
        LogLine("}");
        return kGraphicsFailure;
    }

    if (!forceConfig && LoadConfig()) {
        ModeSearch(true, true);
        ClearSearch();
    } else {
        ClearSearch();
        SetSearchValue(kConfigWidth, static_cast<uint32_t>(width));
        SetSearchValue(kConfigHeight, static_cast<uint32_t>(height));
        SetSearchValue(kConfigColourBits, 32);
        // Only marks the flag; kConfigWindowed has no field, so the 0 is not stored.
        SetSearchValue(kConfigWindowed, 0);
        SetSearchValue(kConfigDepthBits, 16);
        SetSearchValue(kConfigMinRefresh, 60);
        SetSearchValue(kConfigMaxRefresh, 60);
        ModeSearch(true, true);
        // The chosen adapter's GUID goes into the saved record, so the next LoadConfig can match
        // it. When no mode scored, this is still the first adapter added.
        if (currentAdapter != nullptr) {
            search.adapterGuid = currentAdapter->deviceGuid;
        }
        SaveConfig();
        ClearSearch();
    }
    LogOutdent();
    LogLine("}");
    return 0;
}

// Logs only the criteria whose flag is set, followed by the header for ModeSearch's score lines.
void GraphicsEnumerator::LogSearchParameters() const
{
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "o-------- Mode Search ---------0");
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "o--- PARAMS ");
    LogPriorityLine(kLogLevelDetail, "%s", "");
    const uint32_t f = search.flags;
    if (f & kConfigWidth) {
        LogPriorityLine(kLogLevelDetail, "Width        : %d", search.width);
    }
    if (f & kConfigHeight) {
        LogPriorityLine(kLogLevelDetail, "Height       : %d", search.height);
    }
    if (f & kConfigColourBits) {
        LogPriorityLine(kLogLevelDetail, "Colour Bpp   : %d", static_cast<int>(search.colourBits));
    }
    if (f & kConfigDepthBits) {
        LogPriorityLine(kLogLevelDetail, "Depth Bpp    : %d", static_cast<int>(search.depthBits));
    }
    if (f & kConfigStencilBits) {
        LogPriorityLine(kLogLevelDetail, "Stencil Bpp  : %d", static_cast<int>(search.stencilBits));
    }
    if (f & kConfigMinRefresh) {
        LogPriorityLine(kLogLevelDetail, "Min Hz       : %d", static_cast<int>(search.minRefresh));
    }
    if (f & kConfigMaxRefresh) {
        LogPriorityLine(kLogLevelDetail, "Max Hz       : %d", static_cast<int>(search.maxRefresh));
    }
    LogLine("%s", "");
    if (f & kConfigAlphaTexture) {
        LogPriorityLine(kLogLevelDetail, "Alpha Texture Support");
    }
    if (f & kConfigSpecular) {
        LogPriorityLine(kLogLevelDetail, "Specular Support");
    }
    if (f & kConfigWindowed) {
        LogPriorityLine(kLogLevelDetail, "Windowed Support");
    }
    if (f & kConfigAlphaBlend) {
        LogPriorityLine(kLogLevelDetail, "Alpha Blend Support");
    }
    LogPriorityLine(kLogLevelEveryMode, "%s", "");
    LogPriorityLine(kLogLevelEveryMode, "o--- FITNESS ");
    LogPriorityLine(kLogLevelEveryMode, "%s", "");
}

void GraphicsEnumerator::FormatScoreLine(const EnumMode* mode, char* out, size_t outSize)
{
    char formatName[kFormatNameWidth + 1];
    char depthName[kFormatNameWidth + 1];
    FormatNameOr(mode->format, formatName);
    FormatNameOr(mode->depthFormat, depthName);
    std::snprintf(out, outSize, "%6.1f      : %4dx%4dx%3dHz - %s%s", mode->score, mode->width, mode->height,
                  mode->refreshRate, formatName, depthName);
}

// Returns how many modes on the current devices end with a positive score. With rescore, each mode
// first gets its device's base score, with a penalty that grows by kAdapterPenaltyStep per
// adapter. Without rescore, the criterion penalties come off the scores left by the last call, so
// they add up.
uint32_t GraphicsEnumerator::ModeSearch(bool rescore, bool select)
{
    LogSearchParameters();

    if (rescore) {
        float penalty = 0.0f;
        for (EnumAdapter* adapter = FirstAdapter(); adapter != nullptr; adapter = NextAdapter(adapter)) {
            EnumDevice* device = adapter->currentDevice;
            if (device != nullptr) {
                for (EnumMode* mode = FirstMode(device); mode != nullptr; mode = NextMode(mode)) {
                    mode->score = BaseModeScore(device->caps, device->deviceType, penalty);
                }
            }
            // Grows for every adapter, even one without a device, so the third adapter always gets
            // twice the step.
            penalty += kAdapterPenaltyStep;
        }
    }

    uint32_t counted = 0;
    for (EnumAdapter* adapter = FirstAdapter(); adapter != nullptr; adapter = NextAdapter(adapter)) {
        EnumDevice* device = adapter->currentDevice;
        if (device == nullptr) {
            continue;
        }
        for (EnumMode* mode = FirstMode(device); mode != nullptr; mode = NextMode(mode)) {
            // A mode at zero is not penalised; it stays at zero and is left out of the count.
            if (mode->score != 0.0f) {
                const ModeFacts facts{mode->width,
                                      mode->height,
                                      mode->refreshRate,
                                      mode->format,
                                      mode->depthFormat,
                                      device->canRenderWindowed,
                                      device->caps.TextureCaps,
                                      device->caps.ShadeCaps};
                // For example, a mode failing two criteria loses twice kCriterionPenalty.
                mode->score -= kCriterionPenalty * static_cast<float>(FailedCriteria(search, facts));
            }
            if (mode->score > 0.0f) {
                ++counted;
                char line[128];
                FormatScoreLine(mode, line, sizeof line);
                LogPriorityLine(kLogLevelEveryMode, "%s", line);
            }
        }
    }

    // A tie keeps the first mode met, since the compare is strict. best starts at -1, but counted
    // above zero means some mode is positive, so the winner's score is positive.
    if (select && counted > 0) {
        float best = -1.0f;
        EnumAdapter* bestAdapter = nullptr;
        EnumDevice* bestDevice = nullptr;
        EnumMode* bestMode = nullptr;
        for (EnumAdapter* adapter = FirstAdapter(); adapter != nullptr; adapter = NextAdapter(adapter)) {
            EnumDevice* device = adapter->currentDevice;
            if (device == nullptr) {
                continue;
            }
            for (EnumMode* mode = FirstMode(device); mode != nullptr; mode = NextMode(mode)) {
                if (mode->score > best) {
                    best = mode->score;
                    bestAdapter = adapter;
                    bestDevice = device;
                    bestMode = mode;
                }
            }
        }
        // The choice is stored at all three levels, so CurrentMode then returns bestMode.
        if (bestMode != nullptr) {
            bestDevice->currentMode = bestMode;
            bestAdapter->currentDevice = bestDevice;
            currentAdapter = bestAdapter;
        }
    }
    return counted;
}
