/*
 * Creates the sound device and implements its buffer factory and 3D listener bookkeeping. Each
 * device attaches to the shared mixer for its lifetime. It hands out one shared primary buffer and
 * secondary buffers backed by their own SoundData. The listener is kept twice, current and
 * pending, so deferred 3D changes land together when CommitDeferred copies pending over current
 * and commits each secondary buffer on the doubly linked list that LinkBuffer and UnlinkBuffer
 * maintain.
 */
#include "platform/dsound8/direct_sound_device.h"

#include <new>

#include "platform/dsound8/mixer.h"
#include "platform/dsound8/primary_buffer.h"
#include "platform/dsound8/secondary_buffer.h"
#include "platform/dsound8/sound_data.h"

// Identifiers of this layer's interfaces; they only need to differ from each other.
const GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_NO_VIRTUALIZATION = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_FULL = {0xC2413340, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_LIGHT = {0xC2413342, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID IID_IDirectSound8 = {0x5A3D0E01, 0x51A3, 0x4E2B, {0x9F, 0x10, 0x6D, 0x2A, 0x11, 0x40, 0x7C, 0x01}};
const GUID IID_IDirectSoundBuffer = {0x5A3D0E02, 0x51A3, 0x4E2B, {0x9F, 0x10, 0x6D, 0x2A, 0x11, 0x40, 0x7C, 0x01}};
const GUID IID_IDirectSound3DBuffer = {0x5A3D0E03, 0x51A3, 0x4E2B, {0x9F, 0x10, 0x6D, 0x2A, 0x11, 0x40, 0x7C, 0x01}};
const GUID IID_IDirectSound3DListener = {0x5A3D0E04, 0x51A3, 0x4E2B, {0x9F, 0x10, 0x6D, 0x2A, 0x11, 0x40, 0x7C, 0x01}};

// The out pointer is cleared before the other checks, so every later failure leaves it null.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, IUnknown* outer)
{
    if (directSound == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *directSound = nullptr;
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    if (device != nullptr && !IsEqualGUID(*device, GUID_NULL)) {
        return DSERR_NODRIVER;  // only the default output exists
    }
    dsound8::DirectSoundDevice* made = new (std::nothrow) dsound8::DirectSoundDevice();
    if (made == nullptr) {
        return DSERR_OUTOFMEMORY;
    }
    *directSound = made;
    return DS_OK;
}

namespace dsound8 {

namespace {

typedef std::lock_guard<std::mutex> MixLock;

}  // namespace

ListenerState DefaultListener()
{
    // Value-initialisation zeroes position and velocity; the listener faces +z with +y up.
    ListenerState state{};
    state.front = {0.0f, 0.0f, 1.0f};
    state.top = {0.0f, 1.0f, 0.0f};
    state.distanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    state.rolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    state.dopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    return state;
}

DirectSoundDevice::DirectSoundDevice() : listener_(DefaultListener()), pendingListener_(DefaultListener())
{
    // Attaching here and detaching in the destructor pairs the two mixer calls once per device.
    Mixer::Get().AttachToHost();
}

DirectSoundDevice::~DirectSoundDevice()
{
    Mixer::Get().DetachFromHost();
}

HRESULT DirectSoundDevice::QueryInterface(REFIID riid, void** object)
{
    const bool known = IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectSound8);
    return AnswerQuery(known ? static_cast<IDirectSound8*>(this) : nullptr, object);
}

HRESULT DirectSoundDevice::SetCooperativeLevel(HWND window, DWORD level)
{
    (void)window;  // the output does not follow a window's focus
    // Only levels from DSSCL_NORMAL to DSSCL_WRITEPRIMARY are stored. Until one call succeeds,
    // level_ stays 0 and buffer creation is refused.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
        return DSERR_INVALIDPARAM;
    }
    level_ = level;
    return DS_OK;
}

HRESULT DirectSoundDevice::CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (buffer == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    if (desc == nullptr || desc->dwSize < kDsBufferDescSize32 || desc->dwSize > sizeof(DSBUFFERDESC)) {
        return DSERR_INVALIDPARAM;
    }
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    if (level_ == 0) {
        return DSERR_PRIOLEVELNEEDED;
    }
    const DWORD flags = desc->dwFlags;
    if ((flags & DSBCAPS_PRIMARYBUFFER) != 0) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr ||
            (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC)) != 0) {
            return DSERR_INVALIDPARAM;
        }
        // The primary is shared: a second request returns the same object with one more reference.
        // The device holds no reference of its own, so PrimaryGone is what clears primary_.
        if (primary_ != nullptr) {
            primary_->AddRef();
            *buffer = primary_;
            return DS_OK;
        }
        PrimaryBuffer* made = new (std::nothrow) PrimaryBuffer(this, flags);
        if (made == nullptr) {
            return DSERR_OUTOFMEMORY;
        }
        primary_ = made;
        *buffer = made;
        return DS_OK;
    }
    if (desc->lpwfxFormat == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const WAVEFORMATEX& format = *desc->lpwfxFormat;
    if (!PlayableFormat(format)) {
        return DSERR_BADFORMAT;
    }
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < format.nBlockAlign) {
        return DSERR_INVALIDPARAM;
    }
    if ((flags & DSBCAPS_CTRL3D) != 0 && (format.nChannels != 1 || (flags & DSBCAPS_CTRLPAN) != 0)) {
        return DSERR_INVALIDPARAM;  // 3D sound is placed from one channel and cannot be panned
    }
    SoundData* data = SoundData::Create(desc->dwBufferBytes);
    if (data == nullptr) {
        return DSERR_OUTOFMEMORY;
    }
    SecondaryBuffer* made = new (std::nothrow) SecondaryBuffer(this, data, format, flags);
    // The reference from Create is released on both paths, so this function keeps none of its own,
    // whether or not the buffer was made.
    data->Release();
    if (made == nullptr) {
        return DSERR_OUTOFMEMORY;
    }
    *buffer = made;
    return DS_OK;
}

HRESULT DirectSoundDevice::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (duplicate == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *duplicate = nullptr;
    // Only secondary buffers can be duplicated. A null original is a bad parameter; the primary or
    // any other buffer is an invalid call.
    SecondaryBuffer* source = dynamic_cast<SecondaryBuffer*>(original);
    if (source == nullptr) {
        return original == nullptr ? DSERR_INVALIDPARAM : DSERR_INVALIDCALL;
    }
    SecondaryBuffer* made = new (std::nothrow) SecondaryBuffer(*source);
    if (made == nullptr) {
        return DSERR_OUTOFMEMORY;
    }
    *duplicate = made;
    return DS_OK;
}

void DirectSoundDevice::SetListener(const ListenerState& state, DWORD apply)
{
    // pendingListener_ always takes the whole state. An immediate change also becomes current and
    // clears the pending flag, so after a deferred A and then an immediate B, a commit keeps B
    // rather than reverting to A.
    pendingListener_ = state;
    if (apply == DS3D_DEFERRED) {
        listenerPending_ = true;
    } else {
        listener_ = state;
        listenerPending_ = false;
    }
}

void DirectSoundDevice::CommitDeferred()
{
    if (listenerPending_) {
        listener_ = pendingListener_;
        listenerPending_ = false;
    }
    // The listener is made current first, then each linked secondary buffer commits its own
    // deferred settings.
    for (SecondaryBuffer* buffer = buffers_; buffer != nullptr; buffer = buffer->nextOfDevice) {
        buffer->CommitDeferred();
    }
}

void DirectSoundDevice::LinkBuffer(SecondaryBuffer* buffer)
{
    buffer->previousOfDevice = nullptr;
    // New buffers go at the head, so linking costs the same however many buffers exist.
    buffer->nextOfDevice = buffers_;
    if (buffers_ != nullptr) {
        buffers_->previousOfDevice = buffer;
    }
    buffers_ = buffer;
}

void DirectSoundDevice::UnlinkBuffer(SecondaryBuffer* buffer)
{
    if (buffer->previousOfDevice != nullptr) {
        buffer->previousOfDevice->nextOfDevice = buffer->nextOfDevice;
    } else if (buffers_ == buffer) {
        buffers_ = buffer->nextOfDevice;
    }
    if (buffer->nextOfDevice != nullptr) {
        buffer->nextOfDevice->previousOfDevice = buffer->previousOfDevice;
    }
    buffer->nextOfDevice = nullptr;
    buffer->previousOfDevice = nullptr;
}

void DirectSoundDevice::PrimaryGone(PrimaryBuffer* primary)
{
    // Only the current primary clears the pointer, so a call naming some other primary leaves it
    // untouched.
    if (primary_ == primary) {
        primary_ = nullptr;
    }
}

}  // namespace dsound8
