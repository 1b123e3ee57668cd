// The "Particles", "Definition" and "Spawn" script blocks, run through the Script Manager.
#include <filesystem>

#include "materials/material_class.h"
#include "materials/texture_class.h"
#include "particle_fixture.h"
#include "particles/particle_blocks.h"
#include "particles/particle_functions.h"
#include "particles/particle_vocabulary.h"
#include "script/quib.h"

namespace particles_test {
namespace {

using BlocksTest = ParticleFixture;

// Runs particle scripts through the engine's script runner and checks what the "Particles",
// "Definition" and "Spawn" block handlers leave in the particle manager. One test loads a whole
// fixture script and checks every field and spawn entry it sets. Table tests call Clear, then run
// one small definition, to show how each word and argument settles a field and which trigger and
// function words are recognised. Further tests show that a definition keeps at most 16 spawn
// entries, how Texture loads a material or logs a warning, and that each handler hands its token
// back when it lacks a manager or an open definition.
void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(BlocksTest, EveryDefinitionAndSpawnStatementOfAnEffectsScript)
{
    g_messageManager->SetPriority(4);  // the effects' lines are logged at 3 and 4
    MaterialClass* spark = engine_->materialManager->CreateSolidMaterial(4, 4, "Spark.tga", 255, 255, 255, 255);
    // The script is copied into the working directory so that RunScriptFile can open it by its
    // bare name; copy_file with default options throws if effects.dat is already there.
    std::filesystem::copy_file(std::string(QUORVEX_FIXTURES) + "/particles/effects.dat", "effects.dat");
    ASSERT_TRUE(engine_->RunScriptFile("effects.dat"));

    ASSERT_EQ(particles_->childCount, 2);
    // The definition is looked up as "EMBER" while the log names it "Ember", so FindDefinition
    // matches names regardless of case.
    ParticleDef* ember = particles_->FindDefinition("EMBER");
    ParticleDef* def = particles_->FindDefinition("spark");
    ASSERT_NE(ember, nullptr);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->GetName(), "Spark");
    EXPECT_EQ(ember->Is2D, 1);
    EXPECT_FLOAT_EQ(ember->depth, 0.5f);
    // radiusDelta is DestRad minus InitRad, so a shrinking radius gives a negative delta.
    EXPECT_FLOAT_EQ(ember->radiusDelta, -2.0f);
    // Ember has no Spawn blocks, so it has no spawn entries.
    EXPECT_EQ(ember->spawnCount, 0);

    EXPECT_EQ(def->material, spark);  // found by its file name, in any case
    EXPECT_EQ(def->Is2D, 1);
    EXPECT_FLOAT_EQ(def->depth, 0.25f);
    EXPECT_FLOAT_EQ(def->InitRad, 1.0f);
    EXPECT_FLOAT_EQ(def->DestRad, 3.0f);
    // 3 - 1 = 2.
    EXPECT_FLOAT_EQ(def->radiusDelta, 2.0f);
    const float init[4] = {def->InitColour.r, def->InitColour.g, def->InitColour.b, def->InitColour.a};
    const float delta[4] = {def->colourDelta.r, def->colourDelta.g, def->colourDelta.b, def->colourDelta.a};
    const float wantInit[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // Each delta is DestColour minus InitColour. For example, green is 0.25 - 0.5 = -0.25, so the
    // destination colour is (0, 0.25, 1, 0).
    const float wantDelta[4] = {-1.0f, -0.25f, 1.0f, -1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(init[i], wantInit[i]) << i;
        EXPECT_FLOAT_EQ(delta[i], wantDelta[i]) << i;
    }
    EXPECT_FLOAT_EQ(def->DestColour.g, 0.25f);
    EXPECT_FLOAT_EQ(def->Drag, 0.1f);
    EXPECT_FLOAT_EQ(def->Thrust, 2.5f);
    ExpectVector(def->ForceConst, 0.0f, -9.8f, 0.0f);
    ExpectVector(def->ForceChaos, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(def->Blast, 1);
    EXPECT_FLOAT_EQ(def->BlastA, 0.5f);
    EXPECT_FLOAT_EQ(def->BlastB, 3.0f);
    EXPECT_EQ(def->AmountUse, kAmountSize);
    EXPECT_FLOAT_EQ(def->AmountCoeff, 0.75f);
    EXPECT_EQ(def->DirUse, kDirVel);
    EXPECT_FLOAT_EQ(def->DirCoeff, 2.0f);
    EXPECT_EQ(def->move, &move_basic);
    EXPECT_EQ(def->force, &force_dir);
    EXPECT_EQ(def->run, &DefaultParticleUpdate);
    EXPECT_FLOAT_EQ(def->Life, 2.0f);
    EXPECT_FLOAT_EQ(def->LifeVariance, 0.5f);
    ExpectVector(def->InitVelChaos, 4.0f, 5.0f, 6.0f);
    ExpectVector(def->InitPosChaos, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(def->DirSource, kDirSourceVel);

    // Three Spawn blocks fill entries 0 to 2.
    ASSERT_EQ(def->spawnCount, 3);
    const SpawnEffect& trail = def->spawns[0];
    EXPECT_EQ(trail.trigger, uint32_t{kSpawnTriggerNormal});
    // Ember is defined before Spark, so its name resolves to the definition pointer, and the name
    // text is kept as well.
    EXPECT_EQ(trail.definition, ember);
    EXPECT_STREQ(trail.definitionName, "Ember");
    EXPECT_EQ(trail.Number, 3);
    EXPECT_FLOAT_EQ(trail.Chance, 0.5f);
    EXPECT_EQ(trail.Variance, 2);
    EXPECT_EQ(trail.function, &spawn_op_dir);
    // "Smoke" is not defined (and a definition can only name those defined before it).
    EXPECT_EQ(def->spawns[1].trigger, uint32_t{kSpawnTriggerDeath});
    EXPECT_EQ(def->spawns[1].definition, nullptr);
    EXPECT_EQ(def->spawns[1].function, &spawn_rand_sphere);
    EXPECT_EQ(def->spawns[2].trigger, uint32_t{kSpawnTriggerHit});
    EXPECT_EQ(def->spawns[2].function, &spawn_dir);
    // Entry 3 lies past spawnCount and holds spawn_none, the value an unfilled entry keeps.
    EXPECT_EQ(def->spawns[3].function, &spawn_none);

    EXPECT_TRUE(LogHas("Creating effect Ember"));
    EXPECT_TRUE(LogHas("Creating effect Spark"));
    // A spawn writes this log line only when its name resolves, so Smoke's unresolved entry writes
    // none.
    EXPECT_TRUE(LogHas("Spawn effect     : Ember"));
    EXPECT_FALSE(LogHas("Spawn effect     : Smoke"));
}

TEST_F(BlocksTest, WordsAndArgumentsThatSettleAField)
{
    struct Case {
        const char* statements;
        bool (*check)(const ParticleDef* def);
    };
    // Each case wraps its statements in a definition, and check inspects the definition left
    // current.
    const Case cases[] = {
        {"Blast ( 0.01 , 3 )",
         [](const ParticleDef* d) {
             // A first argument of 0.01 leaves Blast at 0, while 0.02 in the next case sets it, so
             // the blast switches on only above a threshold between the two. The second argument
             // is stored either way.
             return d->Blast == 0 && d->BlastB == 3.0f;
         }},
        {"Blast ( 0.02 , 3 )",
         [](const ParticleDef* d) {
             return d->Blast == 1 && d->BlastA == 0.02f;
         }},
        {"AmountUse amount_Age",
         [](const ParticleDef* d) {
             // Words are matched with their case, so amount_Age is not a known amount word, and an
             // unknown word leaves the field at 255.
             return d->AmountUse == 255;
         }},
        {"AmountUse amount_vel",
         [](const ParticleDef* d) {
             return d->AmountUse == kAmountVel;
         }},
        {"DirUse 7",
         [](const ParticleDef* d) {
             // A bare number is not taken as a direction use, so the field is left at 255.
             return d->DirUse == 255;
         }},
        {"DirSource dir_source_targ",
         [](const ParticleDef* d) {
             return d->DirSource == kDirSourceTarg;
         }},
        {"ForceFunc force_none",
         [](const ParticleDef* d) {
             return d->force == &force_none;
         }},
        {"ForceFunc force_targ",
         [](const ParticleDef* d) {
             return d->force == &force_targ;
         }},
        {"ForceFunc force_basic",
         [](const ParticleDef* d) {
             return d->force == &force_basic;
         }},
        {"ForceFunc swirl",
         [](const ParticleDef* d) {
             // The unknown word swirl falls back to force_basic, the same default that
             // ForceFunctionByNumber gives.
             return d->force == &force_basic;
         }},
        {"MoveFunc move_none",
         [](const ParticleDef* d) {
             return d->move == &move_none;
         }},
        {"MoveFunc run_basic",
         [](const ParticleDef* d) {
             // run_basic is not a move word, so the field gets move_basic, the move default.
             return d->move == &move_basic;
         }},
        {"InitColour ( 0.5 , 1 )",
         [](const ParticleDef* d) {
             // Two arguments fill red and green, and blue and alpha stay at 0.
             return d->InitColour.g == 1.0f && d->InitColour.a == 0.0f;
         }},
        {"DestRad 4 InitRad 1.5",
         [](const ParticleDef* d) {
             // The delta is recomputed whichever radius is set last: 4 - 1.5 = 2.5.
             return d->radiusDelta == 2.5f;
         }},
        {"Name \"0123456789012345678901234567890123456789012345678901234567890123456789\"",
         [](const ParticleDef* d) {
             // A 70-character name is cut to 63 characters.
             return std::string(d->name).size() == 63;
         }},
        {"Is2D 3 Wobble ( 1 , 2 ) Life 4",
         [](const ParticleDef* d) {
             // Any nonzero Is2D is stored as 1. The unknown word Wobble is skipped together with
             // its bracketed arguments, so Life is still read.
             return d->Is2D == 1 && d->Life == 4.0f;
         }},
        {"",
         [](const ParticleDef* d) {
             // An empty definition starts with force_none and move_none, unlike the lookups'
             // defaults of force_basic and move_basic.
             return d->Is2D == 0 && d->force == &force_none && d->move == &move_none;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        // Clear drops earlier definitions, so currentDefinition is the one this case made.
        particles_->Clear();
        RunParticles(std::string("Definition {\n") + c.statements + "\n}");
        ASSERT_NE(particles_->currentDefinition, nullptr);
        EXPECT_TRUE(c.check(particles_->currentDefinition));
    }
}

TEST_F(BlocksTest, SpawnTriggersAndFunctionWords)
{
    struct Case {
        const char* opening;
        const char* function;
        uint32_t trigger;
        SpawnFunction expected;
    };
    // An empty opening gives the Normal trigger. An opening that is not exactly a trigger word,
    // such as amount_none or the lowercase "death", leaves every trigger bit set. A function word
    // with the wrong case falls back to spawn_none.
    const Case cases[] = {
        {"", "spawn_dir", kSpawnTriggerNormal, spawn_dir},
        {"Normal", "spawn_op_dir", kSpawnTriggerNormal, spawn_op_dir},
        {"Death", "spawn_rand_hemi_dir", kSpawnTriggerDeath, spawn_rand_hemi_dir},
        {"Hit", "spawn_rand_hemi_op_dir", kSpawnTriggerHit, spawn_rand_hemi_op_dir},
        {"amount_none", "spawn_rand_sphere", 0xFFFFFFFFu, spawn_rand_sphere},  // not a trigger word
        {"death", "spawn_none", 0xFFFFFFFFu, spawn_none},
        {"Death", "Spawn_dir", kSpawnTriggerDeath, spawn_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opening << " / " << c.function);
        particles_->Clear();
        RunParticles(std::string("Definition {\nSpawn ") + c.opening + " {\nFunction " + c.function + "\n}\n}");
        ParticleDef* def = particles_->currentDefinition;
        ASSERT_NE(def, nullptr);
        // The entry is counted even when its opening word is not a trigger.
        ASSERT_EQ(def->spawnCount, 1);
        EXPECT_EQ(def->spawns[0].trigger, c.trigger);
        EXPECT_EQ(def->spawns[0].function, c.expected);
    }
}

TEST_F(BlocksTest, TheSeventeenthSpawnOfADefinitionIsIgnored)
{
    // With or without a trigger word, the block past the last entry is passed over whole: the
    // statement after it still belongs to its definition, and the next definition loads.
    for (const std::string opening : {"", "Death "}) {
        SCOPED_TRACE(opening);
        particles_->Clear();
        std::string statements = "Definition {\nName \"Fountain\"\n";
        // The 17 blocks each name the definition itself and are numbered 1 to 17, so the numbers
        // that remain show which block was dropped.
        for (int i = 1; i <= 17; ++i) {
            statements += "Spawn " + opening + "{\nNumber " + std::to_string(i) + "\nDefine \"Fountain\"\n}\n";
        }
        // The Life statement after the 17th block, and a second definition with one spawn, show
        // that the dropped block did not swallow the statements that follow it.
        statements += "Life 3\n}\nDefinition {\nName \"Basin\"\nSpawn {\nNumber 5\n}\n}";
        ASSERT_TRUE(RunParticles(statements));
        ASSERT_EQ(particles_->childCount, 2);
        ParticleDef* fountain = particles_->FindDefinition("Fountain");
        ASSERT_NE(fountain, nullptr);
        // Entries are capped at 16: numbers 1 to 16 are kept and 17 is dropped.
        EXPECT_EQ(fountain->spawnCount, 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(fountain->spawns[i].Number, i + 1);
            EXPECT_EQ(fountain->spawns[i].trigger, opening.empty() ? kSpawnTriggerNormal : kSpawnTriggerDeath);
            EXPECT_EQ(fountain->spawns[i].definition, fountain);  // a definition may name itself
        }
        EXPECT_FLOAT_EQ(fountain->Life, 3.0f);
        // The next definition's first block fills its own entry 0.
        ParticleDef* next = particles_->currentDefinition;
        ASSERT_NE(next, fountain);
        EXPECT_EQ(next, particles_->FindDefinition("Basin"));
        EXPECT_EQ(next->spawnCount, 1);
        EXPECT_EQ(next->spawns[0].Number, 5);
    }
}

TEST_F(BlocksTest, TexturesAreLoadedAsAdditiveMaterialsOrWarnedAbout)
{
    // A 1 x 1 uncompressed 24-bit image in the textures path.
    std::filesystem::create_directories("textures");
    const unsigned char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
    std::ofstream("textures/glow.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    // Registers the directory as the textures path, so the Texture statement finds glow.tga by its
    // bare name.
    engine_->AddPath("textures", kPathTextures, "Textures");

    ASSERT_TRUE(RunParticles("Definition {\nTexture \"glow.tga\"\n}\nDefinition {\nTexture \"missing.tga\"\n}"));
    // currentDefinition is the last definition begun, and its next link leads to the one defined
    // before it, so the list holds the newest first.
    ParticleDef* missing = particles_->currentDefinition;
    ParticleDef* glow = static_cast<ParticleDef*>(missing->next);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->material, nullptr);
    // A found texture becomes a material with additive blending and no colour key on its first
    // layer.
    EXPECT_EQ(glow->material->blendMode, uint32_t{kBlendAdditive});
    ASSERT_NE(glow->material->layers[0], nullptr);
    EXPECT_EQ(glow->material->layers[0]->colourKey, 0);
    EXPECT_EQ(missing->material, nullptr);
    // The missing texture logs exactly one warning and leaves its material null.
    EXPECT_EQ(LogCount("Failed to find texture"), 1);
}

TEST_F(BlocksTest, HandlersDoNothingWithoutTheirManagerOrCursor)
{
    QuibClass token;
    token.value.SetString("Sparkle", false);
    token.kind = kTokenIdentifier;
    // With a null manager, every handler returns the token it was given and creates nothing.
    for (auto handler : {ParticlesScriptBlock, ParticleDefinitionBegin, ParticleDefinitionField, ParticleSpawnBegin,
                         ParticleSpawnField}) {
        EXPECT_EQ(handler(nullptr, &token), &token);
    }
    EXPECT_EQ(particles_->childCount, 0);
    // The manager, but no definition begun and so no spawn entry.
    EXPECT_EQ(ParticleSpawnBegin(particles_, &token), &token);
    EXPECT_EQ(ParticleSpawnField(particles_, &token), &token);
    EXPECT_EQ(ParticleDefinitionField(particles_, &token), &token);
    EXPECT_EQ(particles_->currentSpawn, nullptr);
    EXPECT_EQ(particles_->childCount, 0);
}

}  // namespace
}  // namespace particles_test
