#pragma once
// The filter graph the music player drives, with the COM calls that make it. It plays MP3
// files only: a source filter reads and decodes the file (libmpg123), the render step adds a
// decoder and an audio renderer, and the renderer feeds the sound mixer. Times are in 100 ns
// units; the duration is the exact decoded length, so the position reaches it at the end.
#include <cstdint>

#include "platform/types/com_guid.h"
#include "platform/types/win32_types.h"

typedef LONGLONG REFERENCE_TIME;
typedef wchar_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;

// COM.
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)

// Results.
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_NO_TIME_FORMAT ((HRESULT)0x80040259)
#define VFW_E_DUPLICATE_NAME ((HRESULT)0x8004022B)
#define VFW_S_NOPREVIEWPIN ((HRESULT)0x0004027E)

// Seeking.
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_RelativePositioning 0x2
#define AM_SEEKING_PositioningBitsMask 0x3

typedef LONG OAFilterState;
enum FILTER_STATE {
    State_Stopped = 0,
    State_Paused = 1,
    State_Running = 2,
};

extern const GUID CLSID_FilterGraph;
extern const GUID IID_IGraphBuilder;
extern const GUID IID_IFilterGraph;
extern const GUID IID_IMediaControl;
extern const GUID IID_IMediaSeeking;
extern const GUID IID_IBasicAudio;
extern const GUID IID_IBaseFilter;
extern const GUID TIME_FORMAT_MEDIA_TIME;
extern const GUID TIME_FORMAT_NONE;

struct IBaseFilter;

struct IPin : IUnknown {
    virtual HRESULT QueryId(LPWSTR* id) = 0;  // the pin's name; free it with CoTaskMemFree
};

struct IBaseFilter : IUnknown {
    virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
};

struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Render(IPin* output) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
};

struct IBasicAudio : IUnknown {
    virtual HRESULT put_Volume(LONG volume) = 0;  // -10000..0, hundredths of a decibel
    virtual HRESULT get_Volume(LONG* volume) = 0;
    virtual HRESULT put_Balance(LONG balance) = 0;
    virtual HRESULT get_Balance(LONG* balance) = 0;
};

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, DWORD context, const GUID& interfaceId, void** object);
void CoTaskMemFree(void* block);

// ANSI text to a wide string; at most outCount - 1 characters are written and the result is
// terminated. Returns the characters written (0 for a null or empty text).
int MultiByteToWideCharSimple(const char* text, WCHAR* out, int outCount);
