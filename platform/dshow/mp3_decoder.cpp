/*
 * Decodes an MP3 with libmpg123 from a file or from caller-owned memory, both read through Mp3Io's
 * reader callbacks. Start fixes the output to signed 16-bit at the stream's own rate and channel
 * count, scans for the exact length, and seeks to zero. NextFrame hands out decoded frames from
 * block_ one at a time as floats. MixInto resamples those frames to the output rate by
 * interpolating between prev_ and next_. Seek, Position and Duration convert between 100 ns units
 * and frames through rate_.
 */
#include "platform/dshow/mp3_decoder.h"

#include <mpg123.h>

#include <cstring>

#include "platform/win32/files.h"

namespace dshow {

namespace {

// The library wants one set-up per process before the first handle (a no-op in newer
// versions, required in older ones).
bool LibraryReady()
{
    // A function-local static is initialised once and thread-safely, so set-up runs at most once
    // per process and a failure is remembered for every later open.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

struct Mp3Io {
    // This is the reader callback for libmpg123; self is the decoder that Start passed to
    // mpg123_open_handle. A return of 0 means end of data, and -1 comes only when nothing was read
    // and the file reports an error.
    static mpg123_ssize_t Read(void* self, void* buffer, size_t bytes)
    {
        Mp3Decoder* decoder = static_cast<Mp3Decoder*>(self);
        if (decoder->file_ != nullptr) {
            const size_t got = std::fread(buffer, 1, bytes, decoder->file_);
            return (got == 0 && std::ferror(decoder->file_)) ? -1 : static_cast<mpg123_ssize_t>(got);
        }
        const size_t left = decoder->memorySize_ - decoder->memoryPos_;
        const size_t take = bytes < left ? bytes : left;
        if (take > 0) {
            std::memcpy(buffer, decoder->memory_ + decoder->memoryPos_, take);
        }
        decoder->memoryPos_ += take;
        return static_cast<mpg123_ssize_t>(take);
    }

    static off_t Seek(void* self, off_t offset, int whence)
    {
        Mp3Decoder* decoder = static_cast<Mp3Decoder*>(self);
        if (decoder->file_ != nullptr) {
            if (std::fseek(decoder->file_, static_cast<long>(offset), whence) != 0) {
                return -1;
            }
            return static_cast<off_t>(std::ftell(decoder->file_));
        }
        int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<int64_t>(decoder->memoryPos_);
        } else if (whence == SEEK_END) {
            base = static_cast<int64_t>(decoder->memorySize_);
        } else if (whence != SEEK_SET) {
            return -1;
        }
        const int64_t target = base + offset;
        // Targets outside [0, size] are refused. With size 1000 and position 400, SEEK_CUR by -500
        // gives -100 and fails, while SEEK_END by 0 gives 1000 and succeeds.
        if (target < 0 || target > static_cast<int64_t>(decoder->memorySize_)) {
            return -1;
        }
        decoder->memoryPos_ = static_cast<size_t>(target);
        return static_cast<off_t>(target);
    }
};

Mp3Decoder::~Mp3Decoder()
{
    Close();
}

void Mp3Decoder::Close()
{
    if (handle_ != nullptr) {
        // The handle is closed before the file because the reader callbacks use file_. memory_ is
        // only forgotten, since those bytes belong to the caller.
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    memory_ = nullptr;
    memorySize_ = 0;
    memoryPos_ = 0;
    rate_ = 0;
    channels_ = 0;
    lengthFrames_ = 0;
}

bool Mp3Decoder::OpenFile(const char* path)
{
    Close();
    if (path == nullptr) {
        return false;
    }
    file_ = PlatformOpenFile(path, "rb");
    if (file_ == nullptr) {
        return false;
    }
    return Start();
}

bool Mp3Decoder::OpenMemory(const uint8_t* data, size_t size)
{
    Close();
    if (data == nullptr && size != 0) {
        return false;
    }
    memory_ = data;
    memorySize_ = size;
    return Start();
}

bool Mp3Decoder::Start()
{
    int error = MPG123_OK;
    // Every failure below ends in Close, so a failed open leaves no handle, no open file, and zero
    // rate, channels and length.
    if (!LibraryReady() || (handle_ = mpg123_new(nullptr, &error)) == nullptr) {
        Close();
        return false;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // A stream that does not begin with MPEG audio is refused rather than searched for long.
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, 4096, 0.0);
    if (mpg123_replace_reader_handle(handle_, Mp3Io::Read, Mp3Io::Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK) {
        Close();
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        Close();
        return false;
    }
    // One output format for the whole stream.
    mpg123_format_none(handle_);
    // Signed 16-bit at the native rate and channel count matches block_'s int16_t samples and
    // NextFrame's 2 × channels bytes per frame.
    if (mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        Close();
        return false;
    }
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    // The exact length needs a pass over the frame headers; it is what makes a track's end
    // reachable.
    if (mpg123_scan(handle_) != MPG123_OK) {
        Close();
        return false;
    }
    const off_t length = mpg123_length(handle_);
    // An unknown or empty length becomes 0, which makes Seek mark the stream as ended at once.
    lengthFrames_ = length > 0 ? static_cast<int64_t>(length) : 0;
    return Seek(0);
}

int64_t Mp3Decoder::Duration() const
{
    return rate_ > 0 ? lengthFrames_ * 10000000 / rate_ : 0;
}

int64_t Mp3Decoder::Position() const
{
    if (ended_ || rate_ <= 0) {
        return Duration();
    }
    // The output stands phase_ of the way past frame prevIndex_. For example, index 22050 with
    // phase 0.5 at 44100 Hz gives about 5000113 units, and the result is clamped to the duration.
    const int64_t at = static_cast<int64_t>((static_cast<double>(prevIndex_) + phase_) * 10000000.0 / rate_);
    const int64_t length = Duration();
    return at < length ? at : length;
}

bool Mp3Decoder::Seek(int64_t time100ns)
{
    if (handle_ == nullptr) {
        return false;
    }
    // Converts 100 ns units to frames, rounding down: 5000000 at 44100 Hz gives frame 22050.
    // Negative times go to frame 0, and times past the end go to lengthFrames_.
    int64_t frame = time100ns > 0 ? time100ns * rate_ / 10000000 : 0;
    if (frame > lengthFrames_) {
        frame = lengthFrames_;
    }
    const off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) {
        return false;
    }
    blockFrames_ = 0;
    blockPos_ = 0;
    streamDone_ = false;
    prevIndex_ = at;
    phase_ = 0.0;
    primed_ = false;
    nextValid_ = false;
    ended_ = lengthFrames_ == 0;
    return true;
}

bool Mp3Decoder::NextFrame(float* left, float* right)
{
    while (blockPos_ >= blockFrames_) {
        if (streamDone_ || handle_ == nullptr) {
            return false;
        }
        size_t done = 0;
        const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(block_), sizeof(block_), &done);
        const int frameBytes = 2 * channels_;
        // sizeof(block_) is 9216 bytes, so a full read gives 2304 stereo or 4608 mono frames. A
        // read that yields 0 frames loops round for another.
        blockFrames_ = frameBytes > 0 ? static_cast<int>(done / static_cast<size_t>(frameBytes)) : 0;
        blockPos_ = 0;
        // The stream counts as done on MPG123_DONE, or on an error that delivered nothing. Frames
        // that arrive together with an error are still handed out.
        if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT && done == 0)) {
            streamDone_ = true;
        }
    }
    const int16_t* frame = block_ + static_cast<ptrdiff_t>(blockPos_) * channels_;
    *left = frame[0] * (1.0f / 32768.0f);
    *right = channels_ == 2 ? frame[1] * (1.0f / 32768.0f) : *left;
    ++blockPos_;
    return true;
}

int Mp3Decoder::MixInto(float* out, int frames, int outputRate, float gain)
{
    if (handle_ == nullptr || ended_ || outputRate <= 0) {
        return 0;
    }
    if (!primed_) {
        primed_ = true;
        if (!NextFrame(&prev_[0], &prev_[1])) {
            ended_ = true;
            return 0;
        }
        nextValid_ = NextFrame(&next_[0], &next_[1]);
    }
    // step is source frames per output frame. 22050 Hz into 44100 Hz gives 0.5, so each source
    // frame makes two outputs. 48000 into 44100 gives about 1.088, so some outputs skip a source
    // frame.
    const double step = static_cast<double>(rate_) / outputRate;
    int produced = 0;
    for (; produced < frames; ++produced) {
        while (phase_ >= 1.0) {
            phase_ -= 1.0;
            ++prevIndex_;
            // Stopping at lengthFrames_ holds playback to the scanned length even if the decoder
            // yields more frames.
            if (!nextValid_ || prevIndex_ >= lengthFrames_) {
                ended_ = true;
                return produced;
            }
            prev_[0] = next_[0];
            prev_[1] = next_[1];
            nextValid_ = NextFrame(&next_[0], &next_[1]);
        }
        const float f = static_cast<float>(phase_);
        const float l = nextValid_ ? prev_[0] + (next_[0] - prev_[0]) * f : prev_[0];
        const float r = nextValid_ ? prev_[1] + (next_[1] - prev_[1]) * f : prev_[1];
        // Samples are added, not stored, so out must hold 2 × frames floats that already contain
        // the mix so far.
        out[2 * produced] += l * gain;
        out[2 * produced + 1] += r * gain;
        phase_ += step;
    }
    return produced;
}

}  // namespace dshow
