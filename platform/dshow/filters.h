#pragma once
// The filters of the music graph: the MP3 source with its "Output" pin, and the decoder and
// audio renderer that rendering adds (they carry no work of their own: the graph decodes
// through the source and mixes through itself).
#include "platform/dshow/dshow.h"
#include "platform/dshow/mp3_decoder.h"
#include "platform/types/ref_counted.h"

namespace dshow {

// IUnknown for one interface, with an identifier that QueryInterface accepts.
template <class Interface>
class ComObject : public RefCountedObject<Interface> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        const bool known = IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, Identifier());
        return this->AnswerQuery(known ? static_cast<Interface*>(this) : nullptr, object);
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;
    virtual const GUID& Identifier() const = 0;
};

enum class FilterRole {
    Source,
    Decoder,
    Renderer,
};

class Filter : public ComObject<IBaseFilter> {
public:
    explicit Filter(FilterRole role) : role_(role) {}
    FilterRole Role() const { return role_; }
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;

protected:
    const GUID& Identifier() const override { return IID_IBaseFilter; }

private:
    FilterRole role_;
};

class Mp3SourceFilter : public Filter {
public:
    Mp3SourceFilter() : Filter(FilterRole::Source) {}
    bool Open(const char* path) { return decoder_.OpenFile(path); }
    Mp3Decoder& Decoder() { return decoder_; }
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;

private:
    Mp3Decoder decoder_;
};

// The source's one output pin; it keeps its filter alive.
class OutputPin : public ComObject<IPin> {
public:
    explicit OutputPin(Mp3SourceFilter* owner);
    HRESULT QueryId(LPWSTR* id) override;
    Mp3SourceFilter* Owner() const { return owner_; }

protected:
    ~OutputPin() override;
    const GUID& Identifier() const override;

private:
    Mp3SourceFilter* owner_;
};

}  // namespace dshow
