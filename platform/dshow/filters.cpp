/*
 * Implements pin lookup for the filters and the source's output pin. Asking the MP3 source for the
 * pin named "Output" makes a new OutputPin, which holds a reference on its filter for as long as
 * the pin lives. The base filter answers every lookup with not found.
 */
#include "platform/dshow/filters.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace dshow {

namespace {

// Identifier of the pin interface; nothing outside asks for it.
const GUID kPinIdentifier = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const wchar_t kOutputPinName[] = L"Output";

}  // namespace

HRESULT Filter::FindPin(LPCWSTR id, IPin** pin)
{
    (void)id;
    if (pin == nullptr) {
        return E_POINTER;
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

// Each successful call returns a new pin object, so two lookups give two distinct pins, each
// holding its own reference on this filter.
HRESULT Mp3SourceFilter::FindPin(LPCWSTR id, IPin** pin)
{
    if (pin == nullptr || id == nullptr) {
        return E_POINTER;
    }
    *pin = nullptr;
    if (std::wcscmp(id, kOutputPinName) != 0) {
        return VFW_E_NOT_FOUND;
    }
    OutputPin* made = new (std::nothrow) OutputPin(this);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    *pin = made;
    return S_OK;
}

OutputPin::OutputPin(Mp3SourceFilter* owner) : owner_(owner)
{
    owner_->AddRef();
}

OutputPin::~OutputPin()
{
    owner_->Release();
}

const GUID& OutputPin::Identifier() const
{
    return kPinIdentifier;
}

HRESULT OutputPin::QueryId(LPWSTR* id)
{
    if (id == nullptr) {
        return E_POINTER;
    }
    // count includes the terminator: "Output" is six characters plus the null, so seven wchar_t.
    // The copy comes from malloc, so it must be released with free.
    const size_t count = sizeof(kOutputPinName) / sizeof(kOutputPinName[0]);
    *id = static_cast<LPWSTR>(std::malloc(sizeof(kOutputPinName)));
    if (*id == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < count; ++i) {
        (*id)[i] = kOutputPinName[i];
    }
    return S_OK;
}

}  // namespace dshow
