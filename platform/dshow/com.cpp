// The COM calls the music player needs: start-up, making the filter graph, freeing task
// memory, and widening the file names handed to the graph.
#include <cstdlib>
#include <new>

#include "platform/dshow/dshow.h"
#include "platform/dshow/filter_graph.h"

const GUID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
const GUID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
const GUID TIME_FORMAT_NONE = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Only `reserved` is checked; any coInit value succeeds, so RPC_E_CHANGED_MODE never comes from
// here.
HRESULT CoInitializeEx(void* reserved, DWORD coInit)
{
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    (void)coInit;  // one thread model serves: the graph locks what its audio side shares
    return S_OK;
}

// Start-up allocates nothing, so there is nothing to undo.
void CoUninitialize() {}

HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, DWORD context, const GUID& interfaceId, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // Either in-process bit is enough, and the filter graph is the only class that can be made.
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0 || !IsEqualGUID(classId, CLSID_FilterGraph)) {
        return REGDB_E_CLASSNOTREG;
    }
    IGraphBuilder* graph = new (std::nothrow) dshow::FilterGraph();
    if (graph == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The creation reference is dropped after the query, so the object the caller receives is held
    // by the reference the query added. When the query fails, *object stays null.
    const HRESULT result = graph->QueryInterface(interfaceId, object);
    graph->Release();
    return result;
}

// Blocks go to std::free, so anything a caller is told to free with CoTaskMemFree must come from
// the C allocator.
void CoTaskMemFree(void* block)
{
    std::free(block);
}

int MultiByteToWideCharSimple(const char* text, WCHAR* out, int outCount)
{
    if (out == nullptr || outCount <= 0) {
        return 0;
    }
    int written = 0;
    if (text != nullptr) {
        for (; text[written] != '\0' && written < outCount - 1; ++written) {
            // Each byte becomes one wide character of the same value, with no multibyte decoding.
            // The unsigned char cast keeps bytes 0x80..0xFF from turning negative. E.g. "abcdef"
            // with outCount 4 writes "abc" and returns 3.
            out[written] = static_cast<unsigned char>(text[written]);
        }
    }
    // Whenever out is usable the result is terminated, even for a null text.
    out[written] = 0;
    return written;
}
