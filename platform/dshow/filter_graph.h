/*
 * FilterGraph is a single reference-counted object that answers IGraphBuilder, IMediaControl,
 * IMediaSeeking and IBasicAudio, and is also a dsound8::MixerInput, so the mixer pulls the graph's
 * sound by calling MixInto. Filters sit in a fixed array of kMaxFilters pointers, and filterCount_
 * counts the ones in use. playing_ names the Mp3SourceFilter that rendering connected. state_,
 * volume_ and balance_ carry what the control and audio interfaces set and report.
 */
#pragma once
// The music graph: holds its filters, plays the rendered source into the sound mixer, and
// answers the control, seeking and audio interfaces of one object.
#include "platform/dshow/dshow.h"
#include "platform/dshow/filters.h"
#include "platform/dsound8/mixer.h"
#include "platform/types/ref_counted.h"

namespace dshow {

class FilterGraph : public RefCountedObject<IGraphBuilder, IMediaControl, IMediaSeeking, IBasicAudio>,
                    public dsound8::MixerInput {
public:
    static constexpr int kMaxFilters = 16;

    FilterGraph();

    HRESULT QueryInterface(REFIID riid, void** object) override;

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** filters) override;
    HRESULT Render(IPin* output) override;
    HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) override;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;

    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;

    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;
    HRESULT put_Balance(LONG balance) override;
    HRESULT get_Balance(LONG* balance) override;

    void MixInto(float* out, int frames, int outputRate) override;

private:
    // Private, so a graph cannot be an automatic variable and outside code cannot delete it
    // directly.
    ~FilterGraph() override;
    int IndexOf(IBaseFilter* filter) const;
    bool HasRole(FilterRole role) const;
    HRESULT AddNewFilter(Filter* filter);

    IBaseFilter* filters_[kMaxFilters] = {};
    int filterCount_ = 0;
    Mp3SourceFilter* playing_ = nullptr;  // the rendered source, while it is connected
    FILTER_STATE state_ = State_Stopped;
    // Volume and balance start at 0, which in IBasicAudio's units means full volume and a centred
    // balance.
    LONG volume_ = 0;
    LONG balance_ = 0;
};

}  // namespace dshow
