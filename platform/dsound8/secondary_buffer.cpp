/*
 * Plays a block of shared sound data through the process mixer. Play lists the buffer with the
 * mixer and marks it playing. The mixer then calls MixInto with its lock held, which advances a
 * fractional frame position and interpolates between neighbouring frames. Each frame is scaled by
 * volume and either pan or a 3D placement against the device's listener. 3D settings are kept
 * twice, as applied and pending copies, so deferred changes wait for CommitDeferred. A duplicate
 * shares the same data through its reference count.
 */
#include "platform/dsound8/secondary_buffer.h"

#include <cmath>
#include <cstring>

#include "platform/dsound8/sound_data.h"

namespace dsound8 {

namespace {

typedef std::lock_guard<std::mutex> MixLock;

DS3DBUFFER DefaultParameters()
{
    DS3DBUFFER p{};
    p.dwSize = sizeof(DS3DBUFFER);
    p.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
    p.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
    p.vConeOrientation = {0.0f, 0.0f, 1.0f};
    p.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
    p.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    p.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    p.dwMode = DS3DMODE_NORMAL;
    return p;
}

double Dot(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// The far ear of a source fully to one side keeps a quarter of the level.
constexpr double kFarEarLoss = 0.75;

// Turns distance and side into per-ear gains. Take a listener at the origin with front (0,0,1) and
// top (0,1,0): the right axis is top × front = (1,0,0). A source at (4,0,0), with min distance 1
// and rolloff 1, is 4 away, so its gain is 1 / (1 + 3) = 0.25. Its side is 4 / 4 = 1, fully right,
// so the right ear gets 0.25 and the left gets 0.25 × (1 - 0.75) = 0.0625.
void PlacementGains(const ListenerState& listener, const DS3DBUFFER& parameters, bool muteAtMax, float* left,
                    float* right)
{
    *left = 1.0f;
    *right = 1.0f;
    if (parameters.dwMode == DS3DMODE_DISABLE) {
        return;
    }
    D3DVECTOR relative = parameters.vPosition;
    D3DVECTOR rightAxis = {1.0f, 0.0f, 0.0f};
    // A head-relative position is already in the listener's frame, so the listener's position is
    // not subtracted and the right axis stays +x.
    if (parameters.dwMode != DS3DMODE_HEADRELATIVE) {
        relative = {relative.x - listener.position.x, relative.y - listener.position.y,
                    relative.z - listener.position.z};
        rightAxis = Cross(listener.top, listener.front);
    }
    const double axisLength = std::sqrt(Dot(rightAxis, rightAxis));
    const double distance = std::sqrt(Dot(relative, relative));
    double minDistance = parameters.flMinDistance > 0.0f ? parameters.flMinDistance : DS3D_DEFAULTMINDISTANCE;
    double maxDistance = parameters.flMaxDistance;
    // The negated test also catches a NaN max distance. A max below the min is raised to it, and
    // then distance no longer lowers the level.
    if (!(maxDistance >= minDistance)) {
        maxDistance = minDistance;
    }
    // Huge coordinates can overflow the squared length to infinity; such a source is silenced
    // instead of being passed to the rolloff.
    if (!std::isfinite(distance)) {
        *left = *right = 0.0f;
        return;
    }
    double heard = distance;
    if (heard > maxDistance) {
        if (muteAtMax) {
            *left = *right = 0.0f;
            return;
        }
        heard = maxDistance;
    }
    double gain = 1.0;
    if (heard > minDistance) {
        const double rolloff = listener.rolloffFactor;
        // A rolloff of 0 keeps full level at any distance. With rolloff 2 and min distance 1, a
        // source 3 away gets 1 / (1 + 2 × 2) = 0.2.
        gain = minDistance / (minDistance + rolloff * (heard - minDistance));
    }
    double side = 0.0;  // -1 fully left .. 1 fully right
    if (distance > 0.0 && axisLength > 0.0) {
        side = Dot(relative, rightAxis) / (distance * axisLength);
        side = side < -1.0 ? -1.0 : (side > 1.0 ? 1.0 : side);
    }
    *left = static_cast<float>(gain * (side > 0.0 ? 1.0 - kFarEarLoss * side : 1.0));
    *right = static_cast<float>(gain * (side < 0.0 ? 1.0 + kFarEarLoss * side : 1.0));
}

// Takes a reference on the shared data and counts its whole frames: 8,820 bytes in 4-byte blocks
// give 2,205 frames. A zero block size gives 0 frames, so Play never sets the buffer playing.
SecondaryBuffer::SecondaryBuffer(DirectSoundDevice* device, SoundData* data, const WAVEFORMATEX& format, DWORD caps)
    : SoundBuffer(device, caps, format), data_(data), frameCount_(0), frequency_(format.nSamplesPerSec),
      parameters_(DefaultParameters()), pending_(DefaultParameters())
{
    data_->AddRef();
    frameCount_ = format_.nBlockAlign != 0 ? data_->Size() / format_.nBlockAlign : 0;
    MixLock lock(Mixer::Get().Lock());
    device_->LinkBuffer(this);
}

// The duplicate copies volume, pan and frequency. Its pending copy starts from the original's
// applied 3D parameters, so any deferred edits the original has not committed are not carried
// over.
SecondaryBuffer::SecondaryBuffer(const SecondaryBuffer& original)
    : SoundBuffer(original.device_, original.caps_, original.format_), MixerInput(), data_(original.data_),
      frameCount_(original.frameCount_), pan_(original.pan_), frequency_(original.frequency_),
      parameters_(original.parameters_), pending_(original.parameters_)
{
    volume_ = original.volume_;
    data_->AddRef();
    MixLock lock(Mixer::Get().Lock());
    device_->LinkBuffer(this);
}

SecondaryBuffer::~SecondaryBuffer()
{
    // Mixer::Remove takes the mixer's lock itself, so it must run outside the MixLock below. Once
    // it returns, no mix can reach this buffer, and only after that is the data reference dropped.
    Mixer::Get().Remove(this);
    {
        MixLock lock(Mixer::Get().Lock());
        device_->UnlinkBuffer(this);
    }
    data_->Release();
}

HRESULT SecondaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    MixLock lock(Mixer::Get().Lock());
    // The fractional position is truncated before it becomes bytes: frame 100.7 in 4-byte blocks
    // reads as 400. The write cursor is reported at the same place.
    const DWORD play = static_cast<DWORD>(position_) * format_.nBlockAlign;
    if (playCursor != nullptr) {
        *playCursor = play;
    }
    if (writeCursor != nullptr) {
        *writeCursor = play;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::GetPan(LONG* pan)
{
    if (pan == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if ((caps_ & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    MixLock lock(Mixer::Get().Lock());
    *pan = pan_;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetFrequency(DWORD* frequency)
{
    if (frequency == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if ((caps_ & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    MixLock lock(Mixer::Get().Lock());
    *frequency = frequency_;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(DWORD* status)
{
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    *status = 0;
    if (playing_) {
        *status |= DSBSTATUS_PLAYING;
        if (looping_) {
            *status |= DSBSTATUS_LOOPING;
        }
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                              DWORD flags)
{
    if (part1 == nullptr || bytes1 == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD size = data_->Size();
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
        DWORD play = 0;
        // GetCurrentPosition takes the mixer's lock on its own, so Lock must not be entered while
        // that lock is held.
        GetCurrentPosition(&play, nullptr);
        offset = play;
    }
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    // A range past the end wraps around. With 1,000 bytes, offset 800 and a count of 400, part1
    // gets 200 bytes at 800 and part2 gets the first 200. Empty data has already failed above,
    // because any offset is at least its size of 0.
    const DWORD first = bytes <= size - offset ? bytes : size - offset;
    *part1 = data_->Bytes() + offset;
    *bytes1 = first;
    if (part2 != nullptr) {
        *part2 = first < bytes ? data_->Bytes() : nullptr;
    }
    if (bytes2 != nullptr) {
        *bytes2 = bytes - first;
    } else if (first < bytes) {
        return DSERR_INVALIDPARAM;  // the lock wraps but there is nowhere to say so
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2)
{
    // Lock hands out pointers straight into the shared data, so the caller's writes are already in
    // place. Unlock only checks that the pointers lie inside the data.
    uint8_t* begin = data_->Bytes();
    uint8_t* end = begin + data_->Size();
    const uint8_t* first = static_cast<const uint8_t*>(part1);
    if (first < begin || first > end || bytes1 > static_cast<DWORD>(end - first)) {
        return DSERR_INVALIDPARAM;
    }
    if (part2 != nullptr && (part2 != begin || bytes2 > data_->Size())) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags)
{
    if (reserved1 != 0 || priority != 0) {
        return DSERR_INVALIDPARAM;
    }
    // Add locks the mixer itself, so it runs before the lock is taken. Playing again succeeds,
    // because Add finds the buffer already listed.
    if (!Mixer::Get().Add(this)) {
        return DSERR_OUTOFMEMORY;
    }
    MixLock lock(Mixer::Get().Lock());
    // Play resumes from the current position rather than the start. A buffer with no frames
    // returns success but never plays.
    playing_ = frameCount_ > 0;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= data_->Size() && !(position == 0 && data_->Size() == 0)) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    // A byte offset is rounded down to its frame, so 403 in 4-byte blocks starts at frame 100.
    // Empty data accepts only position 0.
    position_ = format_.nBlockAlign != 0 ? static_cast<double>(position / format_.nBlockAlign) : 0.0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(const WAVEFORMATEX* format)
{
    (void)format;
    return DSERR_INVALIDCALL;  // only the primary buffer's format can change
}

HRESULT SecondaryBuffer::SetVolume(LONG volume)
{
    const HRESULT allowed = CheckVolume(volume);
    if (allowed != DS_OK) {
        return allowed;
    }
    MixLock lock(Mixer::Get().Lock());
    volume_ = volume;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(LONG pan)
{
    if ((caps_ & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    pan_ = pan;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(DWORD frequency)
{
    if ((caps_ & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (frequency == DSBFREQUENCY_ORIGINAL) {
        frequency = format_.nSamplesPerSec;
    }
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    frequency_ = frequency;
    return DS_OK;
}

HRESULT SecondaryBuffer::Stop()
{
    MixLock lock(Mixer::Get().Lock());
    playing_ = false;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetAllParameters(DS3DBUFFER* parameters)
{
    if (parameters == nullptr || parameters->dwSize < sizeof(DS3DBUFFER)) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    *parameters = parameters_;
    return DS_OK;
}

// Checks and stores a whole 3D record; callers hold the mixer's lock. A deferred change goes only
// to pending_. An immediate one writes both copies and clears pendingSet_, so a later commit
// cannot bring back older values.
HRESULT SecondaryBuffer::Change3D(const DS3DBUFFER& parameters, DWORD apply)
{
    if (apply > DS3D_DEFERRED || !Finite(parameters.vPosition) || !Finite(parameters.vVelocity) ||
        parameters.dwMode > DS3DMODE_DISABLE || !(parameters.flMinDistance > 0.0f) ||
        !(parameters.flMaxDistance > 0.0f)) {
        return DSERR_INVALIDPARAM;
    }
    if (apply == DS3D_DEFERRED) {
        pending_ = parameters;
        pendingSet_ = true;
    } else {
        parameters_ = parameters;
        pending_ = parameters;
        pendingSet_ = false;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::SetAllParameters(const DS3DBUFFER* parameters, DWORD apply)
{
    if (parameters == nullptr || parameters->dwSize < sizeof(DS3DBUFFER)) {
        return DSERR_INVALIDPARAM;
    }
    MixLock lock(Mixer::Get().Lock());
    DS3DBUFFER copy = *parameters;
    copy.dwSize = sizeof(DS3DBUFFER);
    return Change3D(copy, apply);
}

HRESULT SecondaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    MixLock lock(Mixer::Get().Lock());
    // Each single-value setter starts from pending_, so deferred edits build up. An immediate
    // setter that follows deferred ones applies all of them at once.
    DS3DBUFFER next = pending_;
    next.vPosition = {x, y, z};
    return Change3D(next, apply);
}

HRESULT SecondaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    MixLock lock(Mixer::Get().Lock());
    DS3DBUFFER next = pending_;
    next.vVelocity = {x, y, z};
    return Change3D(next, apply);
}

HRESULT SecondaryBuffer::SetMinDistance(D3DVALUE distance, DWORD apply)
{
    MixLock lock(Mixer::Get().Lock());
    DS3DBUFFER next = pending_;
    next.flMinDistance = distance;
    return Change3D(next, apply);
}

HRESULT SecondaryBuffer::SetMaxDistance(D3DVALUE distance, DWORD apply)
{
    MixLock lock(Mixer::Get().Lock());
    DS3DBUFFER next = pending_;
    next.flMaxDistance = distance;
    return Change3D(next, apply);
}

HRESULT SecondaryBuffer::SetMode(DWORD mode, DWORD apply)
{
    MixLock lock(Mixer::Get().Lock());
    DS3DBUFFER next = pending_;
    next.dwMode = mode;
    return Change3D(next, apply);
}

void SecondaryBuffer::CommitDeferred()
{
    // Does nothing unless a deferred change is waiting, so a second commit leaves the applied
    // values alone.
    if (pendingSet_) {
        parameters_ = pending_;
        pendingSet_ = false;
    }
}

void SecondaryBuffer::CurrentGains(float* left, float* right) const
{
    const float volume = GainOfHundredthsDb(volume_);
    float l = 1.0f;
    float r = 1.0f;
    // A 3D buffer takes its ear gains only from placement and ignores pan. Otherwise pan dims one
    // side: a pan of 600 sets the left to 10^(-0.3), about 0.5, and leaves the right at 1.
    if (Is3D()) {
        PlacementGains(device_->Listener(), parameters_, (caps_ & DSBCAPS_MUTE3DATMAXDISTANCE) != 0, &l, &r);
    } else if (pan_ > 0) {
        l = GainOfHundredthsDb(-pan_);
    } else if (pan_ < 0) {
        r = GainOfHundredthsDb(pan_);
    }
    *left = volume * l;
    *right = volume * r;
}

void SecondaryBuffer::Fetch(uint32_t frame, float* left, float* right) const
{
    // 8-bit samples are unsigned and centred on 128, while 16-bit samples are signed. A mono frame
    // gives the same value to both ears.
    const uint8_t* at = data_->Bytes() + static_cast<size_t>(frame) * format_.nBlockAlign;
    if (format_.wBitsPerSample == 8) {
        *left = (static_cast<float>(at[0]) - 128.0f) * (1.0f / 128.0f);
        *right = format_.nChannels == 2 ? (static_cast<float>(at[1]) - 128.0f) * (1.0f / 128.0f) : *left;
        return;
    }
    int16_t samples[2] = {0, 0};
    std::memcpy(samples, at, format_.nChannels == 2 ? 4 : 2);
    *left = static_cast<float>(samples[0]) * (1.0f / 32768.0f);
    *right = format_.nChannels == 2 ? static_cast<float>(samples[1]) * (1.0f / 32768.0f) : *left;
}

void SecondaryBuffer::MixInto(float* out, int frames, int outputRate)
{
    if (!playing_ || outputRate <= 0) {
        return;
    }
    if (frameCount_ == 0) {
        playing_ = false;
        return;
    }
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    CurrentGains(&gainLeft, &gainRight);
    // At 22,050 Hz into a 44,100 Hz mix the step is 0.5, so each source frame fills two output
    // frames.
    const double step = static_cast<double>(frequency_) / outputRate;
    const double length = frameCount_;
    const bool silent = gainLeft == 0.0f && gainRight == 0.0f;
    for (int i = 0; i < frames; ++i) {
        // A silent buffer skips reading samples but still advances its position, so it stays in
        // time.
        if (!silent) {
            const uint32_t index = static_cast<uint32_t>(position_);
            // At position 10.25, the output blends 75% of frame 10 with 25% of frame 11.
            const float fraction = static_cast<float>(position_ - index);
            uint32_t following = index + 1;
            // At the last frame, the neighbour is the first frame when looping, so the loop seam
            // is smooth; otherwise it is the last frame itself.
            if (following >= frameCount_) {
                following = looping_ ? 0 : index;
            }
            float l0, r0, l1, r1;
            Fetch(index, &l0, &r0);
            Fetch(following, &l1, &r1);
            out[2 * i] += (l0 + (l1 - l0) * fraction) * gainLeft;
            out[2 * i + 1] += (r0 + (r1 - r0) * fraction) * gainRight;
        }
        position_ += step;
        if (position_ >= length) {
            if (looping_) {
                // fmod keeps the overshoot: a position of 100.5 in a 100-frame buffer continues at
                // 0.5.
                position_ = std::fmod(position_, length);
            } else {
                // A sound that ends stops with its play position back at the start.
                playing_ = false;
                position_ = 0.0;
                return;
            }
        }
    }
}

}  // namespace dsound8
