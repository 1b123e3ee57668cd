// The software mixer against hand-computed cases: volume and pan in hundredths of a decibel,
// resampling, looping, duplicates, 3D distance attenuation and deferred settings, clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dsound8/dsound8.h"
#include "platform/dsound8/mixer.h"

namespace {

// Each test gets a new device at priority level. Every object made through the helpers is kept in
// made_ so TearDown can release it. The mixer is reached through Mixer::Get() and is shared by all
// tests, so a source left playing would still be mixed in the next test.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Buffers are refused until a cooperative level is set, as the last test shows, so every
        // helper depends on this step.
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
        ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    // Objects are released before the device. The final check asserts that releasing every buffer
    // and interface also removed its input from the mixer.
    void TearDown() override
    {
        for (IUnknown* object : made_) {
            object->Release();
        }
        if (ds_ != nullptr) {
            ds_->Release();
        }
        EXPECT_EQ(dsound8::Mixer::Get().InputCount(), 0);
    }

    // A buffer of 16-bit samples (mono or interleaved stereo) at rate.
    IDirectSoundBuffer* Buffer(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, DWORD caps)
    {
        // Plain 16-bit PCM: block align is 2 bytes per channel and the byte rate follows from it.
        // For example, stereo at 44100 Hz gives 4 and 176400.
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = channels;
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(2 * channels);
        format.nAvgBytesPerSec = rate * format.nBlockAlign;
        DSBUFFERDESC desc{};
        desc.dwSize = kDsBufferDescSize32;
        desc.dwFlags = caps;
        // The buffer is exactly the size of the samples at two bytes each. A 64-sample mono vector
        // makes a 64-frame buffer, and a 64-sample stereo vector makes a 32-frame one.
        desc.dwBufferBytes = static_cast<DWORD>(samples.size() * 2);
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        // A failed EXPECT records the error but lets the helper return null instead of ending the
        // test.
        EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (buffer == nullptr) {
            return nullptr;
        }
        made_.push_back(buffer);
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        // The whole buffer is locked from offset 0 and only the first region is filled, n1 bytes
        // of it. Unlock hands both regions back.
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, samples.data(), n1);
        buffer->Unlock(p1, n1, p2, n2);
        return buffer;
    }

    // The output is interleaved stereo floats whatever the sources' channel count: frame i is
    // out[2i] on the left and out[2i+1] on the right.
    std::vector<float> Mix(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        dsound8::Mixer::Get().MixFloat(out.data(), frames);
        return out;
    }

    IDirectSound3DBuffer* As3D(IDirectSoundBuffer* buffer)
    {
        void* object = nullptr;
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, &object), S_OK);
        // The pointer is converted through IDirectSound3DBuffer* so that IUnknown* comes from that
        // interface type. It joins made_ so this reference is released apart from the buffer's
        // own.
        made_.push_back(static_cast<IUnknown*>(static_cast<IDirectSound3DBuffer*>(object)));
        return static_cast<IDirectSound3DBuffer*>(object);
    }

    IDirectSound3DListener* Listener()
    {
        DSBUFFERDESC desc{};
        desc.dwSize = kDsBufferDescSize32;
        // The listener comes from a 3D primary buffer. The primary is released at once and only
        // the listener reference is kept, in made_.
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        IDirectSoundBuffer* primary = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        void* object = nullptr;
        EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &object), S_OK);
        primary->Release();
        made_.push_back(static_cast<IUnknown*>(static_cast<IDirectSound3DListener*>(object)));
        return static_cast<IDirectSound3DListener*>(object);
    }

    IDirectSound8* ds_ = nullptr;
    std::vector<IUnknown*> made_;
};

constexpr int16_t kHalf = 16384;  // 0.5 of full scale
// 64 mono frames at half scale. Tests either loop it or mix far fewer frames, so every mixed frame
// reads 0.5 before any gain.
const std::vector<int16_t> kConstant(64, kHalf);

TEST_F(MixerTest, VolumeAndPanAttenuateInHundredthsOfADecibel)
{
    struct Case {
        LONG volume;
        LONG pan;
        float left;
        float right;
    };
    // Gain is 10^(dB/20), with the value given in hundredths of a decibel. -600 is -6 dB, a factor
    // of 0.5011872. A pan of -2000 leaves the left alone and cuts the right by 20 dB, a factor of
    // 0.1. In the mixed case the left takes -20 dB of volume and -10 dB of pan, 0.5 × 0.1 ×
    // 0.3162278, while the right takes only the volume, 0.05.
    const Case cases[] = {
        {0, 0, 0.5f, 0.5f},
        {-600, 0, 0.5f * 0.5011872f, 0.5f * 0.5011872f},  // -6 dB
        {0, -2000, 0.5f, 0.05f},                          // right 20 dB down
        {0, 2000, 0.05f, 0.5f},
        {0, DSBPAN_LEFT, 0.5f, 0.0f},
        {0, DSBPAN_RIGHT, 0.0f, 0.5f},
        {-2000, 1000, 0.5f * 0.1f * 0.3162278f, 0.05f},
        {DSBVOLUME_MIN, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        // A new buffer per case, so no earlier setting carries over. Its 0xE0 caps are the ones
        // the next test shows accepting SetVolume, SetPan and SetFrequency.
        IDirectSoundBuffer* buffer = Buffer(kConstant, 1, 44100, 0xE0);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        // Frame 3 is read, out[6] on the left and out[7] on the right. Looping keeps the level
        // constant over all eight frames.
        const std::vector<float> out = Mix(8);
        EXPECT_NEAR(out[6], c.left, 1e-4);
        EXPECT_NEAR(out[7], c.right, 1e-4);
        buffer->Stop();
    }
}

TEST_F(MixerTest, ControlsOutOfRangeOrNotAskedForAreRefused)
{
    // A buffer made with caps 0 refuses every control with CONTROLUNAVAIL. One made with controls
    // checks ranges instead: volume above 0 or below -10000, pan beyond 10000 and a frequency of
    // 99 Hz are invalid.
    IDirectSoundBuffer* plain = Buffer(kConstant, 1, 44100, 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    IDirectSoundBuffer* buffer = Buffer(kConstant, 1, 22050, 0xE0);
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    // Four times 44,100 Hz is within range.
    EXPECT_EQ(buffer->SetFrequency(176400), DS_OK);
    DWORD frequency = 0;
    // DSBFREQUENCY_ORIGINAL returns the buffer to its format's rate, 22050, rather than keeping
    // the 176400 set just before.
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
}

TEST_F(MixerTest, FrequencyResamplesLinearly)
{
    const std::vector<int16_t> ramp = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
    struct Case {
        DWORD frequency;
        std::vector<float> expected;  // left channel, first frames
    };
    // Each output frame moves the source on by frequency/44100 frames and interpolates between
    // neighbours. At 22050 the step is 0.5, so frame 1 lands halfway between 0 and 1000, giving
    // 500. At 88200 the step is 2, and at 11025 it is 0.25.
    const Case cases[] = {
        {44100, {0, 1000, 2000, 3000}},
        {22050, {0, 500, 1000, 1500}},
        {88200, {0, 2000, 4000, 6000}},
        {11025, {0, 250, 500, 750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        IDirectSoundBuffer* buffer = Buffer(ramp, 1, 44100, 0xE0);
        ASSERT_EQ(buffer->SetFrequency(c.frequency), DS_OK);
        // Played once, without looping: at every rate here, four output frames stay within the
        // eight-frame ramp.
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        const std::vector<float> out = Mix(4);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The float is scaled back to sample units by 32768, with half a unit of tolerance for
            // rounding.
            EXPECT_NEAR(out[2 * i] * 32768.0f, c.expected[i], 0.5f) << i;
        }
        buffer->Stop();
    }
}

TEST_F(MixerTest, SoundsEndOrLoopAtTheirEnd)
{
    const std::vector<int16_t> four = {kHalf, kHalf, kHalf, kHalf};
    IDirectSoundBuffer* once = Buffer(four, 1, 44100, 0xE0);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    // A four-frame one-shot mixed for six frames. Frame 3 (out[6]) still sounds and frame 4
    // (out[8]) is silent.
    std::vector<float> out = Mix(6);
    EXPECT_NEAR(out[6], 0.5f, 1e-4);
    EXPECT_EQ(out[8], 0.0f);  // ended after four frames
    // Status and position start at values the calls must overwrite, so a call that wrote nothing
    // would fail the checks.
    DWORD status = 1;
    DWORD play = 99;
    once->GetStatus(&status);
    once->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    EXPECT_EQ(play, 0u);  // back at the start

    IDirectSoundBuffer* looped = Buffer(four, 1, 44100, 0xE0);
    ASSERT_EQ(looped->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Ten frames through a four-frame loop. 10 mod 4 leaves the cursor at frame 2, which is byte 4
    // for 16-bit mono. out[18] is frame 9 and is still at full level.
    out = Mix(10);
    EXPECT_NEAR(out[18], 0.5f, 1e-4);
    looped->GetStatus(&status);
    // The status reports looping as well as playing.
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    looped->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4u);  // frame 2 of the third turn, in bytes

    // Stop keeps the position; a rewind goes back to 0.
    looped->Stop();
    looped->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4u);
    EXPECT_EQ(looped->SetCurrentPosition(0), DS_OK);
    // Offsets run from 0 up to, but not including, the 8-byte size of four 2-byte frames, so 8 is
    // refused.
    EXPECT_EQ(looped->SetCurrentPosition(8), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, DuplicatesShareDataButNotState)
{
    IDirectSoundBuffer* original = Buffer(kConstant, 1, 44100, 0xE0);
    original->SetVolume(-600);
    original->Play(0, 0, DSBPLAY_LOOPING);
    IDirectSoundBuffer* copy = nullptr;
    // The copy does not come from the Buffer helper, so it is added to made_ by hand.
    ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &copy), DS_OK);
    made_.push_back(copy);
    DWORD status = 1;
    copy->GetStatus(&status);
    EXPECT_EQ(status, 0u);  // stopped, at the start
    LONG volume = 0;
    copy->GetVolume(&volume);
    EXPECT_EQ(volume, -600);
    // A change through one shows in the other.
    void* p1 = nullptr;
    DWORD n1 = 0;
    // DSBLOCK_ENTIREBUFFER ignores the size of 0 and locks all 128 bytes. The second-region
    // pointers are passed as null.
    ASSERT_EQ(original->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::vector<int16_t> full(kConstant.size(), 32000);
    std::memcpy(p1, full.data(), n1);
    original->Unlock(p1, n1, nullptr, 0);
    // The original is stopped and the copy played at volume 0. The mix then holds only the copy,
    // and its first sample is the value written through the original: 32000 / 32768.
    original->Stop();
    copy->SetVolume(0);
    copy->Play(0, 0, 0);
    const std::vector<float> out = Mix(2);
    EXPECT_NEAR(out[0], 32000.0f / 32768.0f, 1e-4);
    // The original can go first; the copy keeps the data.
    original->Release();
    // The original was the first object the Buffer helper recorded. It is erased from made_ so
    // TearDown does not release it a second time.
    made_.erase(made_.begin());
    // The copy is still playing its 64 frames from the previous mix, so these two frames read the
    // shared data after the original is gone.
    EXPECT_NEAR(Mix(2)[0], 32000.0f / 32768.0f, 1e-4);
    EXPECT_EQ(ds_->DuplicateSoundBuffer(nullptr, &copy), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, ThreeDimensionalDistanceAndSide)
{
    IDirectSound3DListener* listener = Listener();
    struct Case {
        D3DVECTOR position;
        float minDistance;
        float maxDistance;
        float rolloff;
        float left;
        float right;
    };
    // The expected levels follow min / (min + rolloff × (distance − min)) applied to 0.5. At
    // distance 4 with min 1 that is 1/4, giving 0.125. At 8 with min 2 it is 2/8. With rolloff 2
    // at distance 3 it is 1/5. Inside the minimum the level stays whole, and beyond the maximum it
    // is silent. A source fully to one side keeps its level on that side and a quarter of it on
    // the other.
    const Case cases[] = {
        {{0, 0, 0.5f}, 1, 100, 1, 0.5f, 0.5f},                // inside the minimum distance
        {{0, 0, 4}, 1, 100, 1, 0.125f, 0.125f},               // 1/4 of the level
        {{0, 0, 8}, 2, 100, 1, 0.125f, 0.125f},               // 2/8
        {{3, 0, 0}, 1, 100, 1, 0.5f / 3 * 0.25f, 0.5f / 3},   // fully right
        {{-3, 0, 0}, 1, 100, 1, 0.5f / 3, 0.5f / 3 * 0.25f},  // fully left
        {{0, 0, 3}, 1, 100, 2, 0.5f * 0.2f, 0.5f * 0.2f},     // rolloff 2: 1/(1+2*2)
        {{0, 0, 3}, 1, 100, 0, 0.5f, 0.5f},                   // no rolloff
        {{0, 0, 20}, 1, 10, 1, 0.0f, 0.0f},                   // muted beyond the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z << " rolloff " << c.rolloff);
        // The rolloff belongs to the listener, so it is set for each case before the buffer is
        // placed.
        ASSERT_EQ(listener->SetRolloffFactor(c.rolloff, DS3D_IMMEDIATE), DS_OK);
        // A new 3D buffer per case, made with 0x200B0 caps, the value the creation test accepts
        // for mono 3D.
        IDirectSoundBuffer* buffer = Buffer(kConstant, 1, 44100, 0x200B0);
        IDirectSound3DBuffer* placed = As3D(buffer);
        DS3DBUFFER parameters{};
        parameters.dwSize = sizeof parameters;
        // The defaults are read and checked first: minimum 1 and maximum 1e9. Only the fields a
        // case sets are then changed.
        ASSERT_EQ(placed->GetAllParameters(&parameters), DS_OK);
        EXPECT_EQ(parameters.flMinDistance, 1.0f);
        EXPECT_EQ(parameters.flMaxDistance, 1e9f);
        parameters.vPosition = c.position;
        parameters.flMinDistance = c.minDistance;
        parameters.flMaxDistance = c.maxDistance;
        ASSERT_EQ(placed->SetAllParameters(&parameters, DS3D_IMMEDIATE), DS_OK);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        const std::vector<float> out = Mix(2);
        EXPECT_NEAR(out[0], c.left, 1e-4);
        EXPECT_NEAR(out[1], c.right, 1e-4);
        buffer->Stop();
    }
}

TEST_F(MixerTest, DeferredSettingsWaitForTheCommit)
{
    IDirectSound3DListener* listener = Listener();
    IDirectSoundBuffer* buffer = Buffer(kConstant, 1, 44100, 0x200B0);
    IDirectSound3DBuffer* placed = As3D(buffer);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // A deferred position leaves the source at the listener until the commit. After it, distance 2
    // with minimum 1 gives 1/(1+1), halving 0.5 to 0.25.
    ASSERT_EQ(placed->SetPosition(0, 0, 2, DS3D_DEFERRED), DS_OK);
    EXPECT_NEAR(Mix(1)[0], 0.5f, 1e-4);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    EXPECT_NEAR(Mix(1)[0], 0.25f, 1e-4);
    // The listener moving next to the source, deferred too.
    ASSERT_EQ(listener->SetPosition(0, 0, 1.5f, DS3D_DEFERRED), DS_OK);
    EXPECT_NEAR(Mix(1)[0], 0.25f, 1e-4);
    // After this commit the listener stands at z 1.5, a distance of 0.5 from the source. That is
    // inside the minimum, so the full 0.5 returns.
    listener->CommitDeferredSettings();
    EXPECT_NEAR(Mix(1)[0], 0.5f, 1e-4);
    // A listener turned round hears a source on its right on its left.
    listener->SetPosition(0, 0, 0, DS3D_IMMEDIATE);
    placed->SetPosition(2, 0, 0, DS3D_IMMEDIATE);
    listener->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_IMMEDIATE);
    const std::vector<float> out = Mix(1);
    EXPECT_GT(out[0], out[1]);
}

TEST_F(MixerTest, TheMixIsClippedTo16Bits)
{
    // Two sources at 30000 sum to 60000, past the 16-bit range, so the integer Mix must saturate
    // at 32767 rather than wrap.
    const std::vector<int16_t> loud(64, 30000);
    Buffer(loud, 1, 44100, 0xE0)->Play(0, 0, DSBPLAY_LOOPING);
    Buffer(loud, 1, 44100, 0xE0)->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> samples(8);
    // Mix writes interleaved int16 stereo: four frames fill the eight samples.
    dsound8::Mixer::Get().Mix(samples.data(), 4);
    EXPECT_EQ(samples[0], 32767);
    const std::vector<int16_t> quiet(64, -30000);
    // At this point made_ holds only the two loud buffers, so stopping all of them leaves just the
    // quiet pair in the next mix.
    for (IUnknown* object : made_) {
        static_cast<IDirectSoundBuffer*>(object)->Stop();
    }
    // Stereo buffers at -30000 sum to -60000 on both channels. samples[1], the right channel of
    // frame 0, must clamp to -32768.
    Buffer(quiet, 2, 44100, 0xE0)->Play(0, 0, DSBPLAY_LOOPING);
    Buffer(quiet, 2, 44100, 0xE0)->Play(0, 0, DSBPLAY_LOOPING);
    dsound8::Mixer::Get().Mix(samples.data(), 4);
    EXPECT_EQ(samples[1], -32768);
}

TEST_F(MixerTest, BuffersThatCannotBeMadeAreRefused)
{
    // Formats are written in WAVEFORMATEX field order: tag, channels, rate, byte rate, block
    // align, bits and extra size. wrongAlign claims 3-byte blocks for 16-bit mono, which needs 2.
    WAVEFORMATEX mono{1, 1, 22050, 44100, 2, 16, 0};
    WAVEFORMATEX stereo{1, 2, 22050, 88200, 4, 16, 0};
    WAVEFORMATEX adpcm{2, 1, 22050, 11025, 512, 4, 0};
    WAVEFORMATEX wrongAlign{1, 1, 22050, 44100, 3, 16, 0};
    struct Case {
        const char* what;
        DWORD flags;
        DWORD bytes;
        WAVEFORMATEX* format;
        HRESULT expected;
    };
    // A missing format, a size of zero and an oversized size are invalid. A non-PCM tag and a bad
    // alignment are bad formats. The 3D caps refuse stereo and pan control, while mono 3D
    // succeeds.
    const Case cases[] = {
        {"no format", 0xE0, 100, nullptr, DSERR_INVALIDPARAM},
        {"no bytes", 0xE0, 0, &mono, DSERR_INVALIDPARAM},
        {"too big", 0xE0, DSBSIZE_MAX + 1u, &mono, DSERR_INVALIDPARAM},
        {"not PCM", 0xE0, 100, &adpcm, DSERR_BADFORMAT},
        {"bad alignment", 0xE0, 100, &wrongAlign, DSERR_BADFORMAT},
        {"3D stereo", 0x200B0, 100, &stereo, DSERR_INVALIDPARAM},
        {"3D with pan", 0x200F0, 100, &mono, DSERR_INVALIDPARAM},
        {"3D mono", 0x200B0, 100, &mono, DS_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DSBUFFERDESC desc{};
        desc.dwSize = kDsBufferDescSize32;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected);
        // A buffer pointer comes back exactly when creation succeeds, and stays null on each
        // failure.
        EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
        if (buffer != nullptr) {
            buffer->Release();
        }
    }
    // The primary buffer sets its format from PCM 8 or 16 bits only.
    DSBUFFERDESC desc{};
    desc.dwSize = kDsBufferDescSize32;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    WAVEFORMATEX wide{1, 2, 44100, 352800, 8, 32, 0};
    WAVEFORMATEX cd{1, 2, 44100, 176400, 4, 16, 0};
    // A 32-bit PCM format is refused and 16-bit stereo at 44100 Hz is accepted. GetFormat then
    // reports the accepted rate.
    EXPECT_EQ(primary->SetFormat(&wide), DSERR_BADFORMAT);
    EXPECT_EQ(primary->SetFormat(&cd), DS_OK);
    WAVEFORMATEX back{};
    primary->GetFormat(&back, sizeof back, nullptr);
    EXPECT_EQ(back.nSamplesPerSec, 44100u);
    primary->Release();
}

TEST(DirectSoundCreate, WorksWithoutAnAudioDeviceAndNeedsACooperativeLevel)
{
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX mono{1, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc{};
    desc.dwSize = kDsBufferDescSize32;
    desc.dwFlags = 0xE0;
    desc.dwBufferBytes = 100;
    desc.lpwfxFormat = &mono;
    IDirectSoundBuffer* buffer = nullptr;
    // Creating the device needs no audio device, but buffers are refused with PRIOLEVELNEEDED
    // until a cooperative level is set. A level value of 9 is refused too.
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 9), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    // A buffer released after its device is safe.
    ds->Release();
    // The device is released while the buffer is still held. The buffer keeps playing, and its own
    // Release returns a count of 0.
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(buffer->Release(), 0u);
}

}  // namespace
