#pragma once
// An engine with the material, scene and particle managers joined, and helpers to make
// definitions, run particle scripts and look at what the scene queued.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/manager_hooks.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "particles/particle_def.h"
#include "particles/particle_manager.h"
#include "particles/particle_manager_hooks.h"
#include "scene/scene_manager.h"
#include "scene/scene_manager_hooks.h"
#include "tests/support/engine_fixture.h"

namespace particles_test {

class ParticleFixture : public engine_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_managerHooks = {};
        InstallMaterialManagerHooks(g_managerHooks);
        InstallSceneManagerHooks(g_managerHooks);
        InstallParticleManagerHooks(g_managerHooks);
        MakeEngine();
        particles_ = engine_->particleManager;
        scene_ = engine_->sceneManager;
        ASSERT_NE(particles_, nullptr);
        ASSERT_EQ(g_particleManager, particles_);
        ASSERT_NE(scene_, nullptr);
        Random::ResetSeed(1234, 5678);
    }

    void TearDown() override
    {
        EngineFixture::TearDown();
        g_managerHooks = {};
    }

    // A definition that lives `life` seconds and does nothing else.
    ParticleDef* Define(const char* name, float life = 1.0f)
    {
        ParticleDef* def = particles_->NewDefinition();
        EXPECT_NE(def, nullptr);
        StrCopyN(def->name, name, sizeof def->name);
        def->Life = life;
        return def;
    }

    Particle* EmitAt(ParticleDef* def, float x, float y, float z, float amount = 1.0f)
    {
        const Vector3 position = {x, y, z};
        const Vector3 direction = {0.0f, 0.0f, 0.0f};
        return particles_->Emit(def, &position, &direction, amount, nullptr);
    }

    // The statements inside a "Particles" block, run as a script file; each run has a file of
    // its own, since a compiled copy of a script is preferred to its text.
    bool RunParticles(const std::string& statements)
    {
        const std::string name = "particles" + std::to_string(runs_++) + ".dat";
        std::ofstream(name) << "Graphics {\n    Particles {\n" << statements << "\n    }\n}\n";
        return engine_->RunScriptFile(name.c_str());
    }

    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    int LogCount(const std::string& text) const
    {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    uint32_t QueuedSprites() const { return scene_->screenTriangles->count / 2; }
    uint32_t QueuedBillboards() const { return scene_->worldTriangles->count / 2; }

    ParticleManager* particles_ = nullptr;
    SceneManager* scene_ = nullptr;
    int runs_ = 0;
};

}  // namespace particles_test
