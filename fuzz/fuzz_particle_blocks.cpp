// Runs arbitrary bytes as script text through the "Particles", "Definition" and "Spawn"
// blocks, then lets every definition it made emit and live a few updates.
#include <cstdint>
#include <string>

#include "foundation/random.h"
#include "particles/particle_blocks.h"
#include "particles/particle_def.h"
#include "particles/particle_manager.h"
#include "script/script_manager.h"

namespace {

QuibClass* PassOver(void*, QuibClass* token)
{
    return token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) {
        return 0;
    }
    static ScriptManager* scripts = [] {
        Random::Init();
        ScriptManager* created = new ScriptManager;
        g_particleManager = new ParticleManager;
        created->AddCallback(PassOver, nullptr, "Graphics", nullptr);
        created->AddCallback(ParticlesScriptBlock, g_particleManager, "Particles", "Graphics");
        created->AddCallback(ParticleDefinitionField, g_particleManager, "Definition", "Particles");
        created->SetBeginHandler(ParticleDefinitionBegin, "Definition", "Particles");
        created->AddCallback(ParticleSpawnField, g_particleManager, "Spawn", "Definition");
        created->SetBeginHandler(ParticleSpawnBegin, "Spawn", "Definition");
        return created;
    }();
    // No includes: the fuzzer should not read whatever files lie around.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("#include"); at != std::string::npos; at = text.find("#include", at)) {
        text[at] = '_';
    }
    // A text runs as one line; the blocks read tokens, not lines.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    Random::ResetSeed(1, 2);
    scripts->RunText(text.c_str());

    ParticleManager* particles = g_particleManager;
    const Vector3 origin = {400.0f, 300.0f, 0.0f};
    const Vector3 up = {0.0f, -1.0f, 0.0f};
    for (NodeClass* node = particles->firstChild; node != nullptr; node = node->next) {
        static_cast<ParticleDef*>(node)->Emit(&origin, &up, 1.0f, nullptr);
    }
    for (int frame = 0; frame < 3; ++frame) {
        particles->Update(1.0f / 60.0f);
    }
    particles->Clear();
    return 0;
}
