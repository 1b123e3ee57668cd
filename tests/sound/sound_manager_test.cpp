// The Sound Manager: start-up, the script blocks, the music playlist with its fades and track
// changes, and what happens without a full start.
#include <fstream>

#include "foundation/message_manager.h"
#include "platform/dshow/dshow.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/sound_fixture.h"

namespace sound_test {
namespace {

// Base set-up runs first, and the message priority is set after it for every test.
class SoundManagerTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        g_messageManager->SetPriority(7);
    }

    // Short tones in Data/Music, distinguishable by frequency.
    void WriteTrack(const char* name, double frequency, double seconds)
    {
        // Without the encoder these tests fail rather than skip.
        ASSERT_TRUE(mp3_fixture::EncoderPresent()) << "the lame encoder is needed for the MP3 fixtures";
        ASSERT_TRUE(mp3_fixture::MakeToneMp3(root_ / "Data" / "Music" / name, frequency, seconds));
    }

    // Bytes of no format, the same in every run.
    static std::vector<uint8_t> RandomBytes(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        // This is a fixed-seed linear congruential generator, so the bytes repeat each run, and
        // only the top byte of each state is kept. The first state is (12345 * 1664525 +
        // 1013904223) mod 2^32 = 87628868, so the first byte is 87628868 >> 24 = 5.
        uint32_t state = 12345u;
        for (uint8_t& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }

    // Script text takes ';' for the end of a line.
    bool RunSound(const std::string& statements)
    {
        // The statements run inside a Sound block, wrapped with newlines before they are turned
        // into ';'.
        std::string text = "Sound {\n" + statements + "\n}\n";
        for (char& c : text) {
            c = c == '\n' ? ';' : c;
        }
        return engine_->RunScriptText(text.c_str());
    }

    // The frequency heard over the middle of a stretch of frames.
    double HeardFrequency(int frames)
    {
        const std::vector<float> heard = Frames(frames);
        // Only the middle half is measured: a quarter is dropped from each end so a track change
        // at the edge of the stretch doesn't disturb the crossing count.
        const std::vector<float> middle(heard.begin() + static_cast<long>(heard.size() / 4),
                                        heard.end() - static_cast<long>(heard.size() / 4));
        return mp3_fixture::ZeroCrossingFrequency(middle, 44100);
    }
};

TEST_F(SoundManagerTest, StartsAndRegistersItsBlocks)
{
    EXPECT_EQ(manager_->typeId, static_cast<TypeId>(kTypeIdSoundManager));
    EXPECT_TRUE(manager_->IsName("Sound Manager"));
    // Before Init, no Sound block is registered. Init registers Sound, and Music nested under
    // Sound.
    EXPECT_EQ(engine_->scriptManager->FindCallback("Sound", nullptr), nullptr);
    ASSERT_TRUE(manager_->Init(DSSCL_PRIORITY));
    EXPECT_NE(engine_->scriptManager->FindCallback("Sound", nullptr), nullptr);
    EXPECT_NE(engine_->scriptManager->FindCallback("Music", "Sound"), nullptr);
    EXPECT_NE(manager_->listener, nullptr);
    EXPECT_NE(manager_->basicAudio, nullptr);
    EXPECT_EQ(CountLogLines("Done - Success"), 1);
    // A reset and a second start build it all again, without complaints about the blocks.
    manager_->Reset();
    // Reset drops the device, and the second Init must register the blocks again without logging
    // "already exists".
    EXPECT_EQ(manager_->directSound, nullptr);
    ASSERT_TRUE(manager_->Init(DSSCL_PRIORITY));
    EXPECT_EQ(Log().find("already exists"), std::string::npos);
}

TEST_F(SoundManagerTest, SetFormatSnapsRatesAndBits)
{
    ASSERT_TRUE(manager_->Init(DSSCL_PRIORITY));
    struct Case {
        const char* statement;
        uint32_t channels;
        uint32_t rate;
        uint32_t bits;
    };
    // Each case reads "SetFormat channels rate bits" with the rate given in kHz. The stored values
    // are the table's: 44 with 16 bits gives 44100 and 32, 0 gives 8000, and 23 goes up to 44100.
    const Case cases[] = {
        {"SetFormat 2 44 16", 2, 44100, 32}, {"SetFormat 1 8 8", 1, 11025, 16}, {"SetFormat 2 0 4", 2, 8000, 8},
        {"SetFormat 1 11 15", 1, 11025, 16}, {"SetFormat 2 22 7", 2, 22050, 8}, {"SetFormat 1 23 8", 1, 44100, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        RunSound(c.statement);
        EXPECT_EQ(manager_->primaryChannels, c.channels);
        EXPECT_EQ(manager_->primaryRate, c.rate);
        EXPECT_EQ(manager_->primaryBits, c.bits);
    }
    RunSound("HighAccuracy3D 1");
    EXPECT_EQ(manager_->highAccuracy3D, 1);
}

TEST_F(SoundManagerTest, SampleBlocksDefineSamples)
{
    StartSound();
    WriteSample("zap.wav", 2000);
    WriteSample("hum.wav", 2000);
    // The first block names zap.wav twice, and the third names nothing. Only two samples result:
    // the repeat loads nothing new and the empty name loads nothing.
    RunSound("Sample {\n Name \"zap.wav\"\n Looping\n PlayType Multi\n Name \"zap.wav\"\n}\n"
             "Sample3D {\n Name \"hum.wav\"\n PlayType Restart\n}\nSample {\n Name \"\"\n PlayType Restart\n}");
    EXPECT_EQ(CountLogLines("Loaded Sample   - zap.wav"), 2);
    EXPECT_EQ(CountLogLines("Loaded 3DSample - hum.wav"), 1);
    EXPECT_EQ(manager_->childCount, 2);  // the second "Name" loaded nothing again
    // The lookup ignores case: "ZAP.wav" finds zap.wav.
    SoundSample* zap = manager_->FindSample("ZAP.wav");
    ASSERT_NE(zap, nullptr);
    EXPECT_EQ(zap->loop, 1);
    EXPECT_EQ(zap->playType, kPlayMulti);
    EXPECT_EQ(zap->bufferCaps, kSampleCaps2D);
    SoundSample* hum = manager_->FindSample("hum.wav");
    EXPECT_EQ(hum->playType, kPlayRestart);
    EXPECT_EQ(hum->bufferCaps, kSampleCaps3D);
    EXPECT_EQ(manager_->currentScriptSample, nullptr);
    // Play-type words must match exactly: lowercase "multi" is not Multi and gives
    // kPlayNonInterrupt.
    EXPECT_EQ(ParsePlayType("multi"), kPlayNonInterrupt);  // words are exact
    EXPECT_EQ(ParsePlayType("Restart"), kPlayRestart);
}

TEST_F(SoundManagerTest, PlaylistEntriesAreKeptInOrder)
{
    StartSound();
    EXPECT_TRUE(manager_->AddPlaylistEntry("A.mp3", false));
    EXPECT_TRUE(manager_->AddPlaylistEntry("B.mp3", false));
    // A null name is refused without touching the list. Below, the clearing flag still empties the
    // list for a null name.
    EXPECT_FALSE(manager_->AddPlaylistEntry(nullptr, false));
    EXPECT_EQ(manager_->playlistCount, 2);
    EXPECT_STREQ(manager_->playlistHead->fileName, "A.mp3");
    EXPECT_STREQ(manager_->playlistTail->fileName, "B.mp3");
    // A null name with clearing still empties the list.
    EXPECT_FALSE(manager_->AddPlaylistEntry(nullptr, true));
    EXPECT_EQ(manager_->playlistCount, 0);
    EXPECT_EQ(manager_->playlistHead, nullptr);
    RunSound("Music {\n Add \"Menu.mp3\"\n Add \"Track0.mp3\"\n}");
    EXPECT_EQ(CountLogLines("Added Playlist Entry   - Menu.mp3"), 1);
    EXPECT_EQ(CountLogLines("Added Playlist Entry   - Track0.mp3"), 1);
    RunSound("Music {\n Clear\n}");
    EXPECT_EQ(manager_->playlistCount, 0);
}

TEST_F(SoundManagerTest, TracksPlayInTurnAndTheListLoops)
{
    StartSound();
    // The two tracks are 0.3 s tones at 440 and 1000 Hz, told apart by their zero-crossing
    // frequency.
    WriteTrack("A.mp3", 440.0, 0.3);
    WriteTrack("B.mp3", 1000.0, 0.3);
    manager_->AddPlaylistEntry("A.mp3", false);
    manager_->AddPlaylistEntry("B.mp3", false);
    EXPECT_EQ(manager_->musicState, kMusicNone);
    ASSERT_TRUE(manager_->PlayMusic());
    Frames(1);  // the first update moves to the first entry and runs it
    EXPECT_EQ(manager_->playlistCursor, manager_->playlistHead);
    EXPECT_EQ(manager_->musicState, kMusicRunning);
    // Duration is in DirectShow's 100-nanosecond units: 0.3 s is 3,000,000.
    EXPECT_NEAR(static_cast<double>(manager_->duration), 3e6, 2e5);
    // Each stretch of 16 or 18 frames at 1/60 s is about 0.3 s, so the calls hear A, then B, then
    // A again, which shows the list loops.
    EXPECT_NEAR(HeardFrequency(16), 440.0, 10.0);
    EXPECT_NEAR(HeardFrequency(18), 1000.0, 15.0);
    EXPECT_STREQ(manager_->playlistCursor->fileName, "B.mp3");
    EXPECT_NEAR(HeardFrequency(18), 440.0, 10.0);
    EXPECT_STREQ(manager_->playlistCursor->fileName, "A.mp3");

    // Replacing the list while a track plays: the new one starts from its beginning.
    manager_->AddPlaylistEntry("B.mp3", true);
    EXPECT_EQ(manager_->musicState, kMusicStopped);
    EXPECT_EQ(manager_->playlistCount, 1);
    ASSERT_TRUE(manager_->PlayMusic());
    Frames(1);
    EXPECT_STREQ(manager_->playlistCursor->fileName, "B.mp3");
    EXPECT_LT(manager_->position, 300000);
    EXPECT_NEAR(HeardFrequency(16), 1000.0, 15.0);
    // A list of one entry repeats that entry.
    EXPECT_NEAR(HeardFrequency(18), 1000.0, 15.0);  // repeated
    EXPECT_TRUE(manager_->StopMusic());
    EXPECT_EQ(manager_->musicState, kMusicStopped);
    EXPECT_EQ(Peak(Frames(3)), 0.0f);
}

TEST_F(SoundManagerTest, ClearedMusicDoesNotPlayOn)
{
    StartSound();
    WriteTrack("A.mp3", 440.0, 0.5);
    RunSound("Music {\n Add \"A.mp3\"\n Play\n}");
    EXPECT_GT(Peak(Frames(5)), 0.2f);
    // Clearing zeroes position and duration and drops the source filter. PlayMusic on the empty
    // list then succeeds but stays silent.
    ASSERT_TRUE(manager_->ClearPlaylist());
    EXPECT_EQ(manager_->position, 0);
    EXPECT_EQ(manager_->duration, 0);
    EXPECT_EQ(manager_->sourceFilter, nullptr);
    ASSERT_TRUE(manager_->PlayMusic());
    EXPECT_EQ(Peak(Frames(10)), 0.0f);
}

// Files that cannot be played beside one that can: each is warned about at every turn it
// gets, the playable one goes on playing, and a list of nothing playable rests after a round.
TEST_F(SoundManagerTest, UnplayableMusicIsPassedOverAtEachTurn)
{
    StartSound();
    WriteTrack("Good.mp3", 1000.0, 0.3);
    WriteBytes((root_ / "Data" / "Music" / "Bad.mp3").string(), RandomBytes(5000));
    const struct {
        const char* what;
        const char* name;
        const char* warning;
    } cases[] = {
        {"missing", "gone.mp3", "WARNING : Music file not found : gone.mp3"},
        {"not MPEG audio", "Bad.mp3", "WARNING : Music file cannot be played : Bad.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager_->AddPlaylistEntry("Good.mp3", true);
        manager_->AddPlaylistEntry(c.name, false);
        const int warnedBefore = CountLogLines(c.warning);
        ASSERT_TRUE(manager_->PlayMusic());
        // Good, then the other's turn, then Good again, round and round: count the turns and
        // the frames that sound.
        constexpr int kFrames = 90;
        int turns = 0;
        int sounding = 0;
        const PlaylistEntry* was = nullptr;
        for (int frame = 0; frame < kFrames; ++frame) {
            if (Peak(Frames(1)) > 0.2f) {
                ++sounding;
            }
            // A turn is counted when the cursor arrives at the tail, which holds the unplayable
            // entry. Each turn must log exactly one warning.
            if (manager_->playlistCursor != was && manager_->playlistCursor == manager_->playlistTail) {
                ++turns;
            }
            was = manager_->playlistCursor;
        }
        EXPECT_GE(turns, 4);
        EXPECT_EQ(CountLogLines(c.warning) - warnedBefore, turns);
        EXPECT_EQ(manager_->musicState, kMusicRunning);
        // Only the frames of a change are quiet.
        EXPECT_GE(sounding, kFrames - 3 * turns);
    }

    // A list of nothing playable stops asking after one round, and one more after each
    // Play.
    manager_->AddPlaylistEntry("x.mp3", true);
    manager_->AddPlaylistEntry("Bad.mp3", false);
    const int badBefore = CountLogLines("WARNING : Music file cannot be played : Bad.mp3");
    manager_->PlayMusic();
    Frames(120);
    EXPECT_EQ(CountLogLines("WARNING : Music file not found : x.mp3"), 1);
    EXPECT_EQ(CountLogLines("WARNING : Music file cannot be played : Bad.mp3") - badBefore, 1);
    EXPECT_EQ(manager_->musicState, kMusicStopped);
    manager_->PlayMusic();
    Frames(120);
    EXPECT_EQ(CountLogLines("WARNING : Music file not found : x.mp3"), 2);
    EXPECT_EQ(CountLogLines("WARNING : Music file cannot be played : Bad.mp3") - badBefore, 2);
    EXPECT_EQ(manager_->musicState, kMusicStopped);
    EXPECT_FALSE(engine_->quitRequested);
}

TEST_F(SoundManagerTest, TooLongMusicPathsAreRefusedNotCut)
{
    StartSound();
    // A music directory of 258 characters and an entry of 255 make 514 with the separator.
    fs::path music = root_;
    // Pieces of at most 40 'm' are added until the path reaches 258 characters. The last piece is
    // sized to land exactly on 258: from a 230-character path it is 257 - 230 = 27 characters, and
    // with the separator that gives 258.
    while (music.string().size() < 258) {
        music /= std::string(std::min<size_t>(40, 257 - music.string().size()), 'm');
    }
    fs::create_directories(music);
    engine_->AddPath(music.c_str(), kPathMusic, "Music");
    ASSERT_STREQ(engine_->GetPathById(kPathMusic), music.c_str());
    // 251 'n' plus ".mp3" is 255 characters, so the full path is 258 + 1 + 255 = 514, over
    // kMusicPathMax.
    const std::string name = std::string(255 - 4, 'n') + ".mp3";
    const size_t full = music.string().size() + 1 + name.size();
    ASSERT_GT(full, static_cast<size_t>(SoundManager::kMusicPathMax));
    std::ofstream(music / name) << "x";
    manager_->AddPlaylistEntry(name.c_str(), false);
    manager_->PlayMusic();
    Frames(2);
    // The file exists, yet the overlong path is reported as not found and no source filter is
    // built.
    EXPECT_EQ(CountLogLines("WARNING : Music file not found : " + name), 1);
    EXPECT_EQ(manager_->sourceFilter, nullptr);
}

TEST_F(SoundManagerTest, MusicVolumeFadesAFixedStepAFrame)
{
    // No start needed: the fade runs with or without a device.
    manager_->SetMusicVolume(0.0f, false);
    EXPECT_EQ(manager_->musicVolumeTarget, 0.0f);
    // The fade moves a fixed 0.02 a frame: from 1.0, 25 frames reach 0.5, 49 leave 0.02, and 51
    // reach 0.
    Frames(25);
    EXPECT_NEAR(manager_->musicVolumeNow, 0.5f, 1e-4);
    Frames(24);
    EXPECT_GT(manager_->musicVolumeNow, 0.0f);
    Frames(2);
    EXPECT_EQ(manager_->musicVolumeNow, 0.0f);
    manager_->SetMusicVolume(0.5f, false);
    // From 0 toward 0.5, 10 frames give 0.2. Setting at once with 2.0 holds the value at 1.0.
    Frames(10);
    EXPECT_NEAR(manager_->musicVolumeNow, 0.2f, 1e-4);
    manager_->SetMusicVolume(2.0f, true);
    EXPECT_EQ(manager_->musicVolumeNow, 1.0f);
    EXPECT_FALSE(manager_->SetMusicVolumeNow(0.3f));  // no graph yet

    StartSound();
    EXPECT_TRUE(manager_->SetMusicVolumeNow(0.25f));
    LONG volume = 0;
    manager_->basicAudio->get_Volume(&volume);
    // 0.25 maps to an attenuation of -5000, the same value SoundVolumeToAttenuation gives for
    // 0.25.
    EXPECT_EQ(volume, -5000);
    Frames(1);
    // Only the current volume was set, so the fade carries it 0.02 toward the target of 1.0.
    EXPECT_NEAR(manager_->musicVolumeNow, 0.27f, 1e-4);  // back toward the target
    // The script's Volume sets both the current volume and the target.
    RunSound("Music {\n Volume 0.25\n}");
    EXPECT_EQ(manager_->musicVolumeNow, 0.25f);
    EXPECT_EQ(manager_->musicVolumeTarget, 0.25f);
}

TEST_F(SoundManagerTest, APartialStartNeverUsesMissingInterfaces)
{
    // Before a start there is no graph, so play, stop and next all return false.
    EXPECT_FALSE(manager_->PlayMusic());
    EXPECT_FALSE(manager_->StopMusic());
    EXPECT_FALSE(manager_->PlayNextFile());
    StartSound();
    WriteTrack("A.mp3", 440.0, 0.2);
    manager_->AddPlaylistEntry("A.mp3", false);
    // Releasing the seeking and device interfaces mid-run checks that playing, sample play,
    // SetFormat and the updates go on without them. Play returns -1 and SetFormat returns false.
    manager_->mediaSeeking->Release();
    manager_->mediaSeeking = nullptr;
    ASSERT_TRUE(manager_->PlayMusic());
    Frames(3);
    manager_->directSound->Release();
    manager_->directSound = nullptr;
    WriteSample("late.wav", 1000);
    SoundSample* sample = manager_->GetSample("late.wav", kPlayNonInterrupt, false);
    EXPECT_EQ(sample->Play(-1), -1);
    EXPECT_FALSE(manager_->SetFormat(1, 22050, 16));
    Frames(1);
}

}  // namespace
}  // namespace sound_test
