/*
 * Implements the filter graph as one object answering IGraphBuilder, IMediaControl, IMediaSeeking
 * and IBasicAudio, registered with the sound mixer for its whole life. Filters are kept in a fixed
 * array with one reference each. AddSourceFilter opens an MP3 source, and Render adds a decoder
 * and a renderer if they are missing and makes the pin's owner the playing source. Control,
 * seeking and audio calls change fields under the mixer's mutex, and MixInto adds the playing
 * source's decoded audio into the mixer's output. Removing any filter clears the playing source,
 * so Render is needed again.
 */
#include "platform/dshow/filter_graph.h"

#include <new>

namespace dshow {

namespace {

// The graph locks the mixer's mutex rather than one of its own, so its changes are serialised with
// anything else holding that mutex.
typedef std::lock_guard<std::mutex> MixLock;

std::mutex& MixMutex()
{
    return dsound8::Mixer::Get().Lock();
}

// A snapshot of the graph's filters, each referenced.
class FilterEnum : public ComObject<IEnumFilters> {
public:
    // count must not exceed kMaxFilters. Each filter is referenced, so the snapshot stays valid
    // after the graph drops it.
    FilterEnum(IBaseFilter* const* filters, int count) : count_(count)
    {
        for (int i = 0; i < count_; ++i) {
            filters_[i] = filters[i];
            filters_[i]->AddRef();
        }
    }
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override
    {
        // fetched may be null only when at most one filter is asked for.
        if (filters == nullptr || (count > 1 && fetched == nullptr)) {
            return E_POINTER;
        }
        ULONG given = 0;
        while (given < count && next_ < count_) {
            filters[given] = filters_[next_++];
            filters[given]->AddRef();
            ++given;
        }
        if (fetched != nullptr) {
            *fetched = given;
        }
        // Returning fewer than asked, including none at the end, gives S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        // The comparison is done in ULONG so a large count cannot overflow next_. E.g. with 3
        // filters at position 1, Skip(5) lands on 3 and returns S_FALSE.
        next_ = (static_cast<ULONG>(count_ - next_) < count) ? count_ : next_ + static_cast<int>(count);
        return next_ < count_ ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

protected:
    // Drops the references the constructor took.
    ~FilterEnum() override
    {
        for (int i = 0; i < count_; ++i) {
            filters_[i]->Release();
        }
    }
    const GUID& Identifier() const override { return kEnumIdentifier; }

private:
    static constexpr GUID kEnumIdentifier = {0x56A86893, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    IBaseFilter* filters_[FilterGraph::kMaxFilters] = {};
    int count_;
    int next_ = 0;
};

}  // namespace

// Attached to the host before joining the mixer; the destructor undoes these steps in reverse
// order.
FilterGraph::FilterGraph()
{
    dsound8::Mixer::Get().AttachToHost();
    dsound8::Mixer::Get().Add(this);
}

FilterGraph::~FilterGraph()
{
    // Leaves the mixer before the filters are released.
    dsound8::Mixer::Get().Remove(this);
    dsound8::Mixer::Get().DetachFromHost();
    for (int i = 0; i < filterCount_; ++i) {
        filters_[i]->Release();
    }
}

HRESULT FilterGraph::QueryInterface(REFIID riid, void** object)
{
    void* found = nullptr;
    // IUnknown, IGraphBuilder and IFilterGraph all return the same pointer.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IGraphBuilder) ||
        IsEqualGUID(riid, IID_IFilterGraph)) {
        found = static_cast<IGraphBuilder*>(this);
    } else if (IsEqualGUID(riid, IID_IMediaControl)) {
        found = static_cast<IMediaControl*>(this);
    } else if (IsEqualGUID(riid, IID_IMediaSeeking)) {
        found = static_cast<IMediaSeeking*>(this);
    } else if (IsEqualGUID(riid, IID_IBasicAudio)) {
        found = static_cast<IBasicAudio*>(this);
    }
    return AnswerQuery(found, object);
}

int FilterGraph::IndexOf(IBaseFilter* filter) const
{
    for (int i = 0; i < filterCount_; ++i) {
        if (filters_[i] == filter) {
            return i;
        }
    }
    return -1;
}

bool FilterGraph::HasRole(FilterRole role) const
{
    for (int i = 0; i < filterCount_; ++i) {
        // Only Filter objects carry a role; AddFilter admits nothing else.
        Filter* filter = dynamic_cast<Filter*>(filters_[i]);
        if (filter != nullptr && filter->Role() == role) {
            return true;
        }
    }
    return false;
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name)
{
    (void)name;  // filters are found by what they are, not by name
    if (filter == nullptr) {
        return E_POINTER;
    }
    if (dynamic_cast<Filter*>(filter) == nullptr) {
        return E_INVALIDARG;  // only this player's own filters can join
    }
    MixLock lock(MixMutex());
    // A filter already present succeeds without a second reference.
    if (IndexOf(filter) >= 0) {
        return S_OK;
    }
    if (filterCount_ >= kMaxFilters) {
        return E_OUTOFMEMORY;
    }
    // This is the graph's one reference to the filter, released by RemoveFilter or the destructor.
    filter->AddRef();
    filters_[filterCount_++] = filter;
    return S_OK;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter)
{
    IBaseFilter* removed = nullptr;
    {
        MixLock lock(MixMutex());
        const int index = IndexOf(filter);
        if (index < 0) {
            return VFW_E_NOT_FOUND;
        }
        removed = filters_[index];
        // Later entries shift down, so the array stays contiguous and in insertion order.
        for (int i = index; i + 1 < filterCount_; ++i) {
            filters_[i] = filters_[i + 1];
        }
        filters_[--filterCount_] = nullptr;
        // Taking a filter out breaks its connections: nothing is rendered any more.
        playing_ = nullptr;
    }
    // Released after the lock is dropped, so the filter's release does not run while the mixer's
    // mutex is held.
    removed->Release();
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters** filters)
{
    if (filters == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *filters = new (std::nothrow) FilterEnum(filters_, filterCount_);
    return *filters != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Hands a newly made filter to the graph and drops the maker's reference, so the graph's own
// reference is the one that remains.
HRESULT FilterGraph::AddNewFilter(Filter* filter)
{
    const HRESULT added = AddFilter(filter, nullptr);
    filter->Release();
    return added;
}

HRESULT FilterGraph::Render(IPin* output)
{
    OutputPin* pin = dynamic_cast<OutputPin*>(output);
    if (pin == nullptr) {
        return output == nullptr ? E_POINTER : VFW_E_CANNOT_RENDER;
    }
    {
        MixLock lock(MixMutex());
        // The pin's owner must be in the graph; any other pin gives VFW_E_NOT_CONNECTED.
        if (IndexOf(pin->Owner()) < 0) {
            return VFW_E_NOT_CONNECTED;
        }
    }
    const FilterRole needed[] = {FilterRole::Decoder, FilterRole::Renderer};
    for (FilterRole role : needed) {
        // A decoder or renderer is made only when missing, so rendering a second time adds no
        // duplicates.
        if (!HasRole(role)) {
            Filter* made = new (std::nothrow) Filter(role);
            if (made == nullptr || FAILED(AddNewFilter(made))) {
                return E_OUTOFMEMORY;
            }
        }
    }
    MixLock lock(MixMutex());
    // From here on, MixInto, GetDuration, GetCurrentPosition and SetPositions all go through this
    // owner's decoder.
    playing_ = pin->Owner();
    return S_OK;
}

HRESULT FilterGraph::AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter)
{
    (void)filterName;
    if (filter == nullptr || fileName == nullptr) {
        return E_POINTER;
    }
    *filter = nullptr;
    // The names the engine builds are single-byte text widened; anything else is not ours.
    char path[1024];
    size_t length = 0;
    // Every character must fit in one byte, and the path, with its terminator, in 1024 chars: 1022
    // characters fit, but 1023 are refused.
    for (; fileName[length] != 0; ++length) {
        if (length + 1 >= sizeof(path) || fileName[length] > 0xFF) {
            return E_INVALIDARG;
        }
        path[length] = static_cast<char>(fileName[length]);
    }
    path[length] = '\0';
    Mp3SourceFilter* source = new (std::nothrow) Mp3SourceFilter();
    if (source == nullptr) {
        return E_OUTOFMEMORY;
    }
    // On open failure the only reference is released, and *filter stays null.
    if (!source->Open(path)) {
        source->Release();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    const HRESULT added = AddFilter(source, nullptr);
    if (FAILED(added)) {
        source->Release();
        return added;
    }
    *filter = source;  // the caller's reference
    return S_OK;
}

HRESULT FilterGraph::Run()
{
    MixLock lock(MixMutex());
    // The state changes at once, with no transition; the mixer acts on it from its next MixInto.
    state_ = State_Running;
    return S_OK;
}

HRESULT FilterGraph::Pause()
{
    MixLock lock(MixMutex());
    state_ = State_Paused;
    return S_OK;
}

HRESULT FilterGraph::Stop()
{
    MixLock lock(MixMutex());
    state_ = State_Stopped;
    return S_OK;
}

HRESULT FilterGraph::GetState(LONG timeoutMs, OAFilterState* state)
{
    (void)timeoutMs;
    if (state == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *state = state_;
    return S_OK;
}

HRESULT FilterGraph::SetTimeFormat(const GUID* format)
{
    if (format == nullptr) {
        return E_POINTER;
    }
    // Only media time, in 100 ns units, is accepted; every other format is refused.
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : VFW_E_NO_TIME_FORMAT;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration)
{
    if (duration == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *duration = playing_ != nullptr ? playing_->Decoder().Duration() : 0;
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* current)
{
    if (current == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *current = playing_ != nullptr ? playing_->Decoder().Position() : 0;
    return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    (void)stop;
    if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
        return E_NOTIMPL;  // tracks always play to their end
    }
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_NoPositioning) {
        return S_OK;
    }
    if (current == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    if (playing_ == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // With relative seeking the target is offset from where playback is: at 20000000 with *current
    // of -10000000 it becomes 10000000, one second earlier.
    LONGLONG target = *current;
    if (how == AM_SEEKING_RelativePositioning) {
        target += playing_->Decoder().Position();
    } else if (how != AM_SEEKING_AbsolutePositioning) {
        return E_INVALIDARG;
    }
    return playing_->Decoder().Seek(target) ? S_OK : E_FAIL;
}

HRESULT FilterGraph::put_Volume(LONG volume)
{
    // Volume is hundredths of a decibel, -10000 to 0. Values outside that range are refused and
    // the stored volume is kept.
    if (volume < -10000 || volume > 0) {
        return E_INVALIDARG;
    }
    MixLock lock(MixMutex());
    volume_ = volume;
    return S_OK;
}

HRESULT FilterGraph::get_Volume(LONG* volume)
{
    if (volume == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *volume = volume_;
    return S_OK;
}

HRESULT FilterGraph::put_Balance(LONG balance)
{
    if (balance < -10000 || balance > 10000) {
        return E_INVALIDARG;
    }
    MixLock lock(MixMutex());
    balance_ = balance;
    return S_OK;
}

HRESULT FilterGraph::get_Balance(LONG* balance)
{
    if (balance == nullptr) {
        return E_POINTER;
    }
    MixLock lock(MixMutex());
    *balance = balance_;
    return S_OK;
}

// Adds into out, which holds interleaved stereo frames. Nothing is added unless the graph is
// running with a playing source.
void FilterGraph::MixInto(float* out, int frames, int outputRate)
{
    if (state_ != State_Running || playing_ == nullptr) {
        return;
    }
    const float gain = dsound8::GainOfHundredthsDb(volume_);
    // With centred balance the decoder mixes straight into out. Otherwise each chunk is decoded
    // into scratch space so each side can be scaled.
    if (balance_ == 0) {
        playing_->Decoder().MixInto(out, frames, outputRate, gain);
        return;
    }
    // Balance attenuates one side as a pan does.
    float mixed[dsound8::Mixer::kChunkFrames * 2];
    while (frames > 0) {
        const int count = frames < dsound8::Mixer::kChunkFrames ? frames : dsound8::Mixer::kChunkFrames;
        // The scratch chunk is zeroed so it holds only this source's samples before the side gains
        // are applied.
        for (int i = 0; i < count * 2; ++i) {
            mixed[i] = 0.0f;
        }
        playing_->Decoder().MixInto(mixed, count, outputRate, gain);
        // Only one side is attenuated: balance 600 gives the left side the gain of -600 hundredths
        // of a decibel and leaves the right at 1.
        const float left = balance_ > 0 ? dsound8::GainOfHundredthsDb(-balance_) : 1.0f;
        const float right = balance_ < 0 ? dsound8::GainOfHundredthsDb(balance_) : 1.0f;
        for (int i = 0; i < count; ++i) {
            out[2 * i] += mixed[2 * i] * left;
            out[2 * i + 1] += mixed[2 * i + 1] * right;
        }
        out += count * 2;
        frames -= count;
    }
}

}  // namespace dshow
