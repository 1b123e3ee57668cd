/*
 * Test doubles for the input code's drawing and sound hooks. Each one installs itself through
 * SetInputDrawing or SetInputSounds when built and clears that hook when destroyed.
 * RecordingDrawing appends a DrawCall for each draw, in call order. It owns its FakeMaterial
 * objects and hands them out as MaterialClass pointers that only this class casts back; a
 * material's live flag stands for an unloaded one. RecordingSounds makes a FakeSample for each
 * request and logs plays, stops and volume changes as text, keeping the names now playing.
 */
#pragma once
// An InputDrawing that records what is drawn and knows a few made-up materials, and an
// InputSounds that records what plays; both install themselves for the test's length.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/input_drawing.h"
#include "input/input_sounds.h"

namespace input_test {

// width and height are what MaterialTextureSize reports; live set to false hides the material from
// lookups and liveness checks.
struct FakeMaterial {
    std::string name;
    int width;
    int height;
    bool live = true;
};

inline MaterialClass* AsMaterial(FakeMaterial* fake)
{
    // The pointer is only an opaque handle; the fake casts it back to FakeMaterial when asked
    // about it.
    return reinterpret_cast<MaterialClass*>(fake);
}

struct DrawCall {
    std::string what;  // "sprite", "spriteRect", "rect", "blank", "text"
    // For text, h holds the text size and w is 0; for sprites, w is the width and h is 0.
    float x, y, w, h, depth;
    const MaterialClass* material;
    uint8_t r, g, b, a;
    std::string text;
};

class RecordingDrawing : public InputDrawing {
public:
    RecordingDrawing() { SetInputDrawing(this); }
    ~RecordingDrawing() override
    {
        SetInputDrawing(nullptr);
        // It owns every material it made, including ones that are no longer live, so those
        // pointers stay valid until the recorder goes.
        for (FakeMaterial* material : materials) {
            delete material;
        }
    }

    FakeMaterial* AddMaterial(const std::string& name, int width = 32, int height = 32)
    {
        materials.push_back(new FakeMaterial{name, width, height});
        return materials.back();
    }

    void SetOverlayDepth(float value) override { depth = value; }
    void SetTextFlags(int32_t flags) override { textFlags = flags; }
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override
    {
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
        colour[3] = a;
    }
    void DrawText(float x, float y, float size, const char* text) override
    {
        // Text takes the current overlay depth and colour, set by the calls above.
        calls.push_back(
            DrawCall{"text", x, y, 0, size, depth, nullptr, colour[0], colour[1], colour[2], colour[3], text});
    }
    // Every character is charWidth units at size 1.
    float GetTextWidth(float size, float scale, const char* text) override
    {
        // With charWidth 0.5, four characters at size 10 and scale 1 measure 4 x 0.5 x 10 = 20.
        return static_cast<float>(std::strlen(text)) * charWidth * size * scale;
    }
    void DrawSprite(float x, float y, float spriteDepth, MaterialClass* material, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t a, int32_t, float width) override
    {
        calls.push_back(DrawCall{"sprite", x, y, width, 0, spriteDepth, material, r, g, b, a, ""});
    }
    void DrawSpriteRect(float x, float y, float spriteDepth, float w, float h, MaterialClass* material, uint8_t r,
                        uint8_t g, uint8_t b, uint8_t a, int32_t) override
    {
        calls.push_back(DrawCall{"spriteRect", x, y, w, h, spriteDepth, material, r, g, b, a, ""});
    }
    void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool) override
    {
        // Plain and blank rectangles take the overlay depth, because they are given none.
        calls.push_back(DrawCall{"rect", x, y, w, h, depth, nullptr, r, g, b, a, ""});
    }
    void DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) override
    {
        calls.push_back(DrawCall{"blank", x, y, w, h, depth, nullptr, r, g, b, a, ""});
    }
    MaterialClass* FindMaterial(const char* name) override
    {
        // Searches newest first and skips materials that are not live, so a reloaded material of
        // the same name shadows the old one.
        for (auto it = materials.rbegin(); it != materials.rend(); ++it) {
            if ((*it)->live && (*it)->name == name) {
                return AsMaterial(*it);
            }
        }
        return nullptr;
    }
    MaterialClass* GetMaterial(const char* name, bool glow) override
    {
        lastGlow = glow;
        MaterialClass* found = FindMaterial(name);
        // A missing name is made as a new 32 by 32 material, so GetMaterial never returns null.
        return found != nullptr ? found : AsMaterial(AddMaterial(name));
    }
    bool IsLiveMaterial(const MaterialClass* material) override
    {
        // Matches by address, so a pointer this recorder did not make counts as not live.
        for (FakeMaterial* fake : materials) {
            if (AsMaterial(fake) == material) {
                return fake->live;
            }
        }
        return false;
    }
    const char* MaterialName(const MaterialClass* material) override
    {
        // Reads the name without checking liveness, so it also answers for unloaded materials.
        return reinterpret_cast<const FakeMaterial*>(material)->name.c_str();
    }
    bool MaterialTextureSize(const MaterialClass* material, int32_t* width, int32_t* height) override
    {
        if (!IsLiveMaterial(material)) {
            return false;
        }
        const FakeMaterial* fake = reinterpret_cast<const FakeMaterial*>(material);
        *width = fake->width;
        *height = fake->height;
        // Sizes are written for any live material, but only a positive width counts as success.
        return fake->width > 0;
    }

    // Returns copies of the recorded calls of one kind, in the order they were made.
    std::vector<DrawCall> Calls(const std::string& what) const
    {
        std::vector<DrawCall> found;
        for (const DrawCall& call : calls) {
            if (call.what == what) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<FakeMaterial*> materials;
    std::vector<DrawCall> calls;
    float depth = 0.0f;
    int32_t textFlags = 0;
    bool lastGlow = false;  // the glow flag of the newest GetMaterial
    // Starts white and opaque until SetTextColour is called.
    uint8_t colour[4] = {255, 255, 255, 255};
    float charWidth = 0.5f;
};

struct FakeSample {
    std::string name;
    uint32_t playType;
    bool loop;
};

class RecordingSounds : public InputSounds {
public:
    RecordingSounds() { SetInputSounds(this); }
    ~RecordingSounds() override
    {
        SetInputSounds(nullptr);
        for (FakeSample* sample : samples) {
            delete sample;
        }
    }

    SoundSample* GetSample(const char* name, uint32_t playType, bool loop) override
    {
        // Each request makes a new sample, even for a name already asked for.
        samples.push_back(new FakeSample{name, playType, loop});
        return reinterpret_cast<SoundSample*>(samples.back());
    }
    int32_t Play(SoundSample* sample, int32_t) override
    {
        log.push_back("play " + Name(sample));
        playing.push_back(Name(sample));
        // Handles count up from 1 and are never reused.
        return ++handles;
    }
    void Stop(SoundSample* sample, int32_t) override
    {
        log.push_back("stop " + Name(sample));
        // Removes only the first playing entry with this sample's name, so one stop ends one of
        // several plays of that name.
        for (size_t i = 0; i < playing.size(); ++i) {
            if (playing[i] == Name(sample)) {
                playing.erase(playing.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    void SetVolume(SoundSample* sample, int32_t, float volume) override
    {
        char text[64];
        // The volume is logged with three decimals, so tests compare it as text.
        std::snprintf(text, sizeof text, "volume %s %.3f", Name(sample).c_str(), static_cast<double>(volume));
        log.push_back(text);
    }
    // Casts back a pointer made by GetSample, so the sample must come from this recorder.
    static std::string Name(SoundSample* sample) { return reinterpret_cast<FakeSample*>(sample)->name; }

    std::vector<FakeSample*> samples;
    std::vector<std::string> log;
    std::vector<std::string> playing;
    int32_t handles = 0;
};

}  // namespace input_test
