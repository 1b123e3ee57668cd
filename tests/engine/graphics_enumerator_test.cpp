/*
 * Tests the GraphicsEnumerator's adapter and mode enumeration against FakeDirect3D. Each test sets
 * the fake's adapters, modes and depth formats; the fake accepts only X8R8G8B8 and R5G6B5 display
 * formats and refuses every device creation. The Enumeration fixture builds an engine and points
 * its enumerator at the fake, then clears that pointer before teardown. The tests cover mode
 * scores, tie-breaking between adapters and modes, the 256-mode limit, when Graphics.cfg is read,
 * ignored or rewritten, and repeated searches.
 */
#include "engine/graphics_enumerator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace engine_test {
namespace {

// A Direct3D object with adapters, modes and depth formats chosen by the test.
class FakeDirect3D : public IDirect3D8 {
public:
    // One adapter: the GUID reported for it and the display modes it lists, in order.
    struct Adapter {
        GUID guid;
        std::vector<D3DDISPLAYMODE> modes;
    };
    std::vector<Adapter> adapters;
    // Each listed depth format passes CheckDeviceFormat, and any other fails.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24S8};

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Reference counts stay fixed, since the fixture owns the object.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override
    {
        std::memset(id, 0, sizeof *id);
        std::snprintf(id->Description, sizeof id->Description, "Fake %u", adapter);
        // The GUID comes from the test, so a saved config can be tied to one adapter.
        id->DeviceIdentifier = adapters[adapter].guid;
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter) override { return static_cast<UINT>(adapters[adapter].modes.size()); }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        *out = adapters[adapter].modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* out) override
    {
        *out = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT format, D3DFORMAT, BOOL) override
    {
        return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT depth) override
    {
        return std::find(depthFormats.begin(), depthFormats.end(), depth) != depthFormats.end() ? D3D_OK
                                                                                                : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override
    {
        return D3D_OK;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8* caps) override
    {
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
        caps->MaxActiveLights = 8;
        caps->MaxTextureBlendStages = 8;
        caps->MaxSimultaneousTextures = 8;
        caps->MaxTextureWidth = 2048;
        caps->MaxTextureHeight = 2048;
        caps->MaxPrimitiveCount = 0x100000;
        caps->MaxTextureRepeat = 8192;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override
    {
        // Device creation always fails.
        return D3DERR_NOTAVAILABLE;
    }
};

const GUID kFirstGuid{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from kFirstGuid only in Data1.
const GUID kSecondGuid{0x99999999, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT hz = 60, D3DFORMAT f = D3DFMT_X8R8G8B8)
{
    return D3DDISPLAYMODE{w, h, hz, f};
}

class Enumeration : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        MakeEngine();
        enumerator = engine_->graphicsEnumerator;
        // Point the engine's enumerator at the fake; TearDown clears the pointer again before the
        // fixture's own teardown.
        enumerator->direct3D = &fake;
    }
    void TearDown() override
    {
        enumerator->direct3D = nullptr;
        EngineFixture::TearDown();
    }
    EnumMode* Selected() const { return enumerator->CurrentMode(); }

    FakeDirect3D fake;
    GraphicsEnumerator* enumerator = nullptr;
};

TEST_F(Enumeration, NoDirect3DOrNoAdapter)
{
    enumerator->direct3D = nullptr;
    // With no Direct3D object, enumeration reports that graphics were not started; with an object
    // but no adapter, it reports failure and selects no mode.
    EXPECT_EQ(enumerator->Enumerate(false, -1, -1), kGraphicsNotStarted);
    enumerator->direct3D = &fake;
    EXPECT_EQ(enumerator->Enumerate(false, -1, -1), kGraphicsFailure);
    EXPECT_EQ(enumerator->CurrentMode(), nullptr);
}

TEST_F(Enumeration, DefaultSearchPicksTheWidestModeWithSixteenBitDepth)
{
    // Four modes, two of them 800 by 600 at different refresh rates.
    fake.adapters = {{kFirstGuid, {Mode(1024, 768), Mode(640, 480), Mode(800, 600, 75), Mode(800, 600)}}};
    ASSERT_EQ(enumerator->Enumerate(false, -1, -1), 0);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->width, 1024);
    EXPECT_EQ(Selected()->depthFormat, D3DFMT_D16);
    EXPECT_NEAR(Selected()->score, 213.608f, 1e-3f);

    // Modes newest first: the widest sorted mode, its last depth candidate, came last.
    EnumDevice* device = enumerator->CurrentDevice();
    // Four display modes times two accepted depth formats gives 8 modes.
    ASSERT_EQ(device->modeCount, 8u);
    // The newest mode: the widest, with the depth format latest in the candidate order.
    const EnumMode* first = GraphicsEnumerator::FirstMode(device);
    EXPECT_EQ(first, Selected());
    // D24S8 loses 10 against D16; 75 Hz loses 10 against 60 Hz.
    int checked = 0;
    for (EnumMode* mode = GraphicsEnumerator::FirstMode(device); mode != nullptr;
         mode = GraphicsEnumerator::NextMode(mode)) {
        if ((mode->width == 1024 && mode->depthFormat == D3DFMT_D24S8) ||
            (mode->refreshRate == 75 && mode->depthFormat == D3DFMT_D16)) {
            EXPECT_NEAR(mode->score, 203.608f, 1e-3f);
            ++checked;
        }
    }
    // Exactly the two single-penalty modes are found.
    EXPECT_EQ(checked, 2);

    // The default file: flags 0x68F, no size, this adapter's GUID.
    GraphicsConfig saved{};
    ASSERT_EQ(ReadGraphicsConfig("Graphics.cfg", &saved), ConfigReadResult::Ok);
    EXPECT_EQ(saved.flags, 0x68Fu);
    EXPECT_EQ(saved.width, -1);
    EXPECT_EQ(saved.height, -1);
    EXPECT_TRUE(SameGuid(saved.adapterGuid, kFirstGuid));
    EXPECT_EQ(enumerator->search.flags, 0u);  // cleared after the search
}

TEST_F(Enumeration, TiesGoToTheFirstAdapterAndTheLastAddedMode)
{
    // Equal widths keep the adapter's order; the one listed last is added last and wins.
    fake.adapters = {{kFirstGuid, {Mode(800, 600, 60), Mode(800, 600, 0)}},
                     {kSecondGuid, {Mode(800, 600, 60), Mode(800, 600, 0)}}};
    fake.depthFormats = {D3DFMT_D16};
    // Only D16 is offered, so each adapter has exactly two modes, both 800 by 600.
    ASSERT_EQ(enumerator->Enumerate(false, 800, 600), 0);
    // The same mode scores 5 less on the second adapter, so the first adapter wins.
    EXPECT_EQ(enumerator->currentAdapter->ordinal, 0u);
    // Refresh rate 0 is the mode listed last, which wins the tie within the adapter.
    EXPECT_EQ(Selected()->refreshRate, 0);

    // The second adapter scores 5 less for the same mode.
    EnumAdapter* second = enumerator->NextAdapter(enumerator->FirstAdapter());
    ASSERT_NE(second, nullptr);
    const EnumMode* other = GraphicsEnumerator::FirstMode(second->currentDevice);
    EXPECT_NEAR(Selected()->score - other->score, 5.0f, 1e-3f);
}

TEST_F(Enumeration, OnlyTheFirst256ModesCount)
{
    std::vector<D3DDISPLAYMODE> modes;
    // 300 modes, widths 320 to 619, all 200 high.
    for (UINT i = 0; i < 300; ++i) {
        modes.push_back(Mode(320 + i, 200));
    }
    fake.adapters = {{kFirstGuid, modes}};
    fake.depthFormats = {D3DFMT_D16};
    ASSERT_EQ(enumerator->Enumerate(false, -1, -1), 0);
    EXPECT_EQ(enumerator->CurrentDevice()->modeCount, 256u);
    // Only the first 256 are enumerated, so the widest one kept is 320 + 255 = 575.
    EXPECT_EQ(Selected()->width, 320 + 255);
}

TEST_F(Enumeration, SavedConfigIsHonouredForAnyAdapterAndIgnoredOtherwise)
{
    fake.adapters = {{kFirstGuid, {Mode(640, 480), Mode(800, 600), Mode(1024, 768)}},
                     {kSecondGuid, {Mode(640, 480), Mode(800, 600), Mode(1024, 768)}}};
    fake.depthFormats = {D3DFMT_D16};

    GraphicsConfig wanted{};
    wanted.flags = kConfigWidth | kConfigHeight;
    wanted.width = 640;
    wanted.height = 480;
    // The saved size is tied to the second adapter through its GUID.
    wanted.adapterGuid = kSecondGuid;
    ASSERT_TRUE(WriteGraphicsConfig("Graphics.cfg", wanted));
    // The saved 640 by 480 overrides the 1024 by 768 asked for.
    ASSERT_EQ(enumerator->Enumerate(false, 1024, 768), 0);
    EXPECT_EQ(Selected()->width, 640);
    GraphicsConfig kept{};
    ASSERT_EQ(ReadGraphicsConfig("Graphics.cfg", &kept), ConfigReadResult::Ok);
    EXPECT_EQ(kept.width, 640);  // not rewritten

    // ForceConfig: the file is not read and is rewritten with the requested size.
    ASSERT_EQ(enumerator->Enumerate(true, 1024, 768), 0);
    EXPECT_EQ(Selected()->width, 1024);
    ASSERT_EQ(ReadGraphicsConfig("Graphics.cfg", &kept), ConfigReadResult::Ok);
    EXPECT_EQ(kept.width, 1024);
    EXPECT_EQ(kept.flags, 0x68Fu);

    // A GUID no adapter has: the default search, and the file is replaced.
    wanted.adapterGuid.Data1 = 0x12345678;
    ASSERT_TRUE(WriteGraphicsConfig("Graphics.cfg", wanted));
    ASSERT_EQ(enumerator->Enumerate(false, 800, 600), 0);
    EXPECT_EQ(Selected()->width, 800);
    ASSERT_EQ(ReadGraphicsConfig("Graphics.cfg", &kept), ConfigReadResult::Ok);
    // The rewritten file names the first adapter, from which the default search took its mode.
    EXPECT_TRUE(SameGuid(kept.adapterGuid, kFirstGuid));
}

TEST_F(Enumeration, SearchWithoutRescoreAddsToThePreviousPenalties)
{
    fake.adapters = {{kFirstGuid, {Mode(640, 480)}}};
    fake.depthFormats = {D3DFMT_D16};
    ASSERT_EQ(enumerator->Enumerate(false, 640, 480), 0);
    const float base = Selected()->score;
    // A width of 800 is wanted but only 640 exists, so each search without a rescore takes 10 more
    // off the single mode.
    enumerator->SetSearchValue(kConfigWidth, 800);
    EXPECT_EQ(enumerator->ModeSearch(false, false), 1u);
    EXPECT_NEAR(Selected()->score, base - 10.0f, 1e-3f);
    EXPECT_EQ(enumerator->ModeSearch(false, false), 1u);
    EXPECT_NEAR(Selected()->score, base - 20.0f, 1e-3f);
    // ClearSearch returns 0 and empties the search flags.
    EXPECT_EQ(enumerator->ClearSearch(), 0);
    EXPECT_EQ(enumerator->search.flags, 0u);
}

}  // namespace
}  // namespace engine_test
