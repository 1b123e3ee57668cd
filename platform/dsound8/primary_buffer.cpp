/*
 * Gives the device's output its buffer interface. The format set here is only stored and reported
 * back, because the mix always runs at the host's rate. The volume becomes the mixer's master
 * gain. Pan, frequency, cursors and direct writes are refused or answered with fixed values. The
 * listener calls check their input first, then take the mixer's lock and hand a new ListenerState
 * and the apply flag to the device. Single-value setters start from the device's pending state, so
 * several deferred edits build up until CommitDeferredSettings.
 */
#include "platform/dsound8/primary_buffer.h"

#include <cmath>

#include "platform/dsound8/direct_sound_device.h"
#include "platform/dsound8/mixer.h"

namespace dsound8 {

namespace {

typedef std::lock_guard<std::mutex> MixLock;

// Refuses NaN and infinities before they can reach the mix's distance and direction math.
bool Finite(float a, float b, float c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// The device's output until a format is set: 8-bit mono at 22,050 Hz, as on a fresh device; the
// mix itself always runs at the host's rate.
WAVEFORMATEX FreshOutputFormat()
{
    // One 8-bit channel makes a block of 1 byte, so the byte rate equals the sample rate.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 1;
    format.nAvgBytesPerSec = 22050;
    return format;
}

}  // namespace

PrimaryBuffer::PrimaryBuffer(DirectSoundDevice* device, DWORD caps) : SoundBuffer(device, caps, FreshOutputFormat()) {}

PrimaryBuffer::~PrimaryBuffer()
{
    device_->PrimaryGone(this);
    // The master gain lives in the shared mixer and would outlast this buffer, so it is put back
    // to full level here.
    Mixer::Get().SetMasterGain(1.0f);
}

HRESULT PrimaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    // The output has no readable cursors, so both read 0 every time.
    if (playCursor != nullptr) {
        *playCursor = 0;
    }
    if (writeCursor != nullptr) {
        *writeCursor = 0;
    }
    return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LONG* pan)
{
    (void)pan;
    return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::GetFrequency(DWORD* frequency)
{
    (void)frequency;
    return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::GetStatus(DWORD* status)
{
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;  // the output always runs
    return DS_OK;
}

HRESULT PrimaryBuffer::Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD)
{
    return DSERR_PRIOLEVELNEEDED;  // writing the output directly is not offered
}

HRESULT PrimaryBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags)
{
    (void)flags;
    // flags are ignored because the output always runs; only the reserved arguments are checked.
    return reserved1 == 0 && priority == 0 ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD position)
{
    (void)position;
    return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (format == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (!PlayableFormat(*format)) {
        return DSERR_BADFORMAT;
    }
    format_ = *format;
    // The stored copy carries no extra bytes, and the byte rate is recomputed rather than taken
    // from the caller: 44,100 Hz with a 4-byte block gives 176,400.
    format_.cbSize = 0;
    format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume)
{
    // An out-of-range volume returns its error and leaves both the stored volume and the master
    // gain unchanged.
    const HRESULT allowed = CheckVolume(volume);
    if (allowed != DS_OK) {
        return allowed;
    }
    volume_ = volume;
    // A volume of -2000 makes the master gain 10^(-1), so every mixed sample is scaled by 0.1.
    Mixer::Get().SetMasterGain(GainOfHundredthsDb(volume));
    return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan)
{
    (void)pan;
    return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD frequency)
{
    (void)frequency;
    return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::Stop()
{
    return DS_OK;
}

HRESULT PrimaryBuffer::Unlock(void*, DWORD, void*, DWORD)
{
    return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::GetAllParameters(DS3DLISTENER* parameters)
{
    // Any dwSize from the full record upward is accepted. A smaller one is refused before anything
    // is written.
    if (parameters == nullptr || parameters->dwSize < sizeof(DS3DLISTENER)) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    // This reads the same listener state the mix uses, not PendingListener(), so deferred edits
    // only show here once they are committed.
    const ListenerState& state = device_->Listener();
    parameters->vPosition = state.position;
    parameters->vVelocity = state.velocity;
    parameters->vOrientFront = state.front;
    parameters->vOrientTop = state.top;
    parameters->flDistanceFactor = state.distanceFactor;
    parameters->flRolloffFactor = state.rolloffFactor;
    parameters->flDopplerFactor = state.dopplerFactor;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetAllParameters(const DS3DLISTENER* parameters, DWORD apply)
{
    if (parameters == nullptr || parameters->dwSize < sizeof(DS3DLISTENER) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    ListenerState state;
    state.position = parameters->vPosition;
    state.velocity = parameters->vVelocity;
    state.front = parameters->vOrientFront;
    state.top = parameters->vOrientTop;
    state.distanceFactor = parameters->flDistanceFactor;
    state.rolloffFactor = parameters->flRolloffFactor;
    state.dopplerFactor = parameters->flDopplerFactor;
    // The negated comparisons also refuse NaN, which fails every comparison. Rolloff and Doppler
    // factors must lie in 0..10, and the distance factor must be above 0.
    if (!Finite(state.position.x, state.position.y, state.position.z) ||
        !Finite(state.front.x, state.front.y, state.front.z) || !Finite(state.top.x, state.top.y, state.top.z) ||
        !(state.rolloffFactor >= 0.0f && state.rolloffFactor <= DS3D_MAXROLLOFFFACTOR) ||
        !(state.distanceFactor > 0.0f) ||
        !(state.dopplerFactor >= 0.0f && state.dopplerFactor <= DS3D_MAXDOPPLERFACTOR)) {
        return DSERR_INVALIDPARAM;
    }
    // The mix reads the listener while holding this lock, so the device's state never changes in
    // the middle of a mixed block.
    MixLock lock(Mixer::Get().Lock());
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!Finite(x, y, z) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    // Starting from the pending state keeps earlier deferred edits: a deferred position followed
    // by a deferred velocity carries both changes.
    ListenerState state = device_->PendingListener();
    state.position = {x, y, z};
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!Finite(x, y, z) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    ListenerState state = device_->PendingListener();
    state.velocity = {x, y, z};
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetOrientation(D3DVALUE frontX, D3DVALUE frontY, D3DVALUE frontZ, D3DVALUE topX, D3DVALUE topY,
                                      D3DVALUE topZ, DWORD apply)
{
    if (!Finite(frontX, frontY, frontZ) || !Finite(topX, topY, topZ) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    ListenerState state = device_->PendingListener();
    state.front = {frontX, frontY, frontZ};
    state.top = {topX, topY, topZ};
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetDistanceFactor(D3DVALUE factor, DWORD apply)
{
    // Infinity passes the greater-than test, so isfinite is checked as well.
    if (!(factor > 0.0f) || !std::isfinite(factor) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    ListenerState state = device_->PendingListener();
    state.distanceFactor = factor;
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetRolloffFactor(D3DVALUE factor, DWORD apply)
{
    if (!(factor >= 0.0f && factor <= DS3D_MAXROLLOFFFACTOR) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    ListenerState state = device_->PendingListener();
    state.rolloffFactor = factor;
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::SetDopplerFactor(D3DVALUE factor, DWORD apply)
{
    if (!(factor >= 0.0f && factor <= DS3D_MAXDOPPLERFACTOR) || apply > DS3D_DEFERRED) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    ListenerState state = device_->PendingListener();
    state.dopplerFactor = factor;
    device_->SetListener(state, apply);
    return DS_OK;
}

HRESULT PrimaryBuffer::CommitDeferredSettings()
{
    // Holding the lock keeps the commit from landing in the middle of a mixed block.
    MixLock lock(Mixer::Get().Lock());
    device_->CommitDeferred();
    return DS_OK;
}

}  // namespace dsound8
