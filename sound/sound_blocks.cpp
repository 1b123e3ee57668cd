// The "Sound", "Sample" and "Sample3D" script blocks of the Sound Manager.
#include "foundation/message_manager.h"
#include "script/script_manager.h"
#include "sound/sound_manager.h"

namespace {

ScriptManager* Scripts()
{
    return g_scriptManager;
}

// Rounds a kilohertz value up to a supported rate in hertz, 44100 at most: 5 gives 8000, 11 gives
// 11025, 22 gives 22050 and 48 gives 44100. The product is taken in 64 bits so that a large value
// cannot overflow.
uint32_t SnapRate(int32_t kiloHertz)
{
    const int64_t rate = static_cast<int64_t>(kiloHertz) * 1000;
    if (rate < 8000) {
        return 8000;
    }
    if (rate < 11025) {
        return 11025;
    }
    if (rate < 22050) {
        return 22050;
    }
    return 44100;
}

// Rounds a bit depth up to 8, 16 or 32: 4 gives 8, 12 gives 16 and 24 gives 32.
uint32_t SnapBits(int32_t bits)
{
    if (bits < 8) {
        return 8;
    }
    if (bits < 16) {
        return 16;
    }
    return 32;
}

}  // namespace

QuibClass* SoundManager::SoundBlock(void* context, QuibClass* token)
{
    SoundManager* manager = static_cast<SoundManager*>(context);
    ScriptManager* scripts = Scripts();
    if (manager == nullptr || scripts == nullptr) {
        return token;
    }
    // SetFormat reads channels, kilohertz and bits from the three tokens that follow; the last
    // token read is returned, so the script continues after it.
    if (scripts->TokenIs(token, "SetFormat")) {
        token = scripts->NextToken(token, false);
        const int32_t channels = scripts->GetInt(token);
        token = scripts->NextToken(token, false);
        const int32_t kiloHertz = scripts->GetInt(token);
        token = scripts->NextToken(token, false);
        const int32_t bits = scripts->GetInt(token);
        manager->SetFormat(static_cast<uint32_t>(channels), SnapRate(kiloHertz), SnapBits(bits));
    } else if (scripts->TokenIs(token, "HighAccuracy3D")) {
        token = scripts->NextToken(token, false);
        // Stored as 0 or 1; Sample3D blocks read it when they create a new 3D sample.
        manager->highAccuracy3D = scripts->GetBool(token) ? 1 : 0;
    }
    return token;
}

QuibClass* SoundManager::SampleStatement(QuibClass* token, bool is3D)
{
    ScriptManager* scripts = Scripts();
    // Name picks the sample that the Looping and PlayType statements after it act on; an empty or
    // missing name clears the pick, so those statements do nothing.
    if (scripts->TokenIs(token, "Name")) {
        token = scripts->NextToken(token, false);
        const char* file = scripts->GetString(token);
        if (file == nullptr || file[0] == '\0') {
            currentScriptSample = nullptr;
            return token;
        }
        // A file already loaded is reused whatever its 2D or 3D kind, so a name listed twice gives
        // one sample.
        SoundSample* sample = FindSample(file);
        if (sample == nullptr) {
            // A new sample starts non-interrupting and not looping; later statements may change
            // both.
            sample = NewSample(file, kPlayNonInterrupt, false, is3D, highAccuracy3D != 0);
        }
        currentScriptSample = sample;
        if (sample != nullptr) {
            LogPriorityLine(kLogLevelDetail, is3D ? "Loaded 3DSample - %s" : "Loaded Sample   - %s",
                            sample->FileName());
        }
    } else if (scripts->TokenIs(token, "Looping")) {
        // Looping takes no argument, so the token is not advanced.
        if (currentScriptSample != nullptr) {
            currentScriptSample->SetLoop(true);
        }
    } else if (scripts->TokenIs(token, "PlayType")) {
        token = scripts->NextToken(token, false);
        const char* word = scripts->GetString(token);
        if (currentScriptSample != nullptr) {
            currentScriptSample->SetPlayType(ParsePlayType(word));
        }
    }
    return token;
}

QuibClass* SoundManager::SampleBlock(void* context, QuibClass* token)
{
    SoundManager* manager = static_cast<SoundManager*>(context);
    if (manager == nullptr || Scripts() == nullptr) {
        return token;
    }
    return manager->SampleStatement(token, false);
}

QuibClass* SoundManager::Sample3DBlock(void* context, QuibClass* token)
{
    SoundManager* manager = static_cast<SoundManager*>(context);
    if (manager == nullptr || Scripts() == nullptr) {
        return token;
    }
    return manager->SampleStatement(token, true);
}
