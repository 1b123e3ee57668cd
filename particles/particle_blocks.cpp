/*
 * Handles the particle script blocks. A Definition block creates a new ParticleDef on the Particle
 * Manager and fills it statement by statement from a word table. Each Spawn block inside it takes
 * the definition's next free spawn slot and fills that. The manager's currentDefinition and
 * currentSpawn carry this state between calls, so a block's Begin handler must run before its
 * Field handlers. A wrong context, missing state or unknown word leaves everything unchanged, and
 * the handler returns the token it was given.
 */
#include "particles/particle_blocks.h"

#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "particles/particle_def.h"
#include "particles/particle_functions.h"
#include "particles/particle_manager.h"
#include "particles/particle_vocabulary.h"
#include "script/quib.h"
#include "script/script_manager.h"

namespace {

// Accepts the context only when it is the global Particle Manager and the script manager exists,
// so every handler can use g_scriptManager without further checks.
ParticleManager* ManagerOf(void* context)
{
    ParticleManager* manager = static_cast<ParticleManager*>(context);
    return (manager != nullptr && manager == g_particleManager && g_scriptManager != nullptr) ? manager : nullptr;
}

// Null text reads as an empty string, so a missing name is copied as empty.
const char* TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

// The vocabulary id of the token's word, narrowed to a byte for the one-byte definition fields.
uint8_t WordByte(ScriptManager* scripts, QuibClass* word)
{
    return static_cast<uint8_t>(ParticleWordId(scripts->GetString(word)));
}

// The same id, narrowed to 16 bits for the ByNumber function lookups.
uint16_t WordNumber(ScriptManager* scripts, QuibClass* word)
{
    return static_cast<uint16_t>(ParticleWordId(scripts->GetString(word)));
}

// The material a definition draws with: a known one by that file name, else one made from
// the texture, drawn additively.
MaterialClass* ParticleMaterial(const char* file)
{
    MaterialManager* materials = g_materialManager;
    if (materials == nullptr || file == nullptr) {
        return nullptr;
    }
    // A material found by name keeps its own blend mode; only a newly made material is set to
    // additive.
    if (MaterialClass* known = materials->FindMaterial(file)) {
        return known;
    }
    // If the texture cannot be loaded from the textures path, no material is made and the caller
    // gets null.
    TextureClass* texture = materials->LoadTexture(file, 0, 1, kPathTextures);
    if (texture == nullptr) {
        return nullptr;
    }
    MaterialClass* made = materials->CreateMaterial(texture);
    if (made != nullptr) {
        made->blendMode = kBlendAdditive;
    }
    return made;
}

// Most definition statements take one argument: their reader gets that token, and the
// statement ends there.
using ValueReader = void (*)(ScriptManager* scripts, QuibClass* value, ParticleDef* def);
// The others read what they need from the statement's word on and return the last token used.
using StatementReader = QuibClass* (*)(ScriptManager* scripts, QuibClass* token, ParticleDef* def);

template <void (ParticleDef::*Set)(const ParticleColour&)>
QuibClass* ReadColour(ScriptManager* scripts, QuibClass* token, ParticleDef* def)
{
    // Starts at zero, so any component the list leaves unwritten is 0. The colour goes through the
    // setter so that colourDelta follows the new end.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QuibClass* end = scripts->ReadFloatList(scripts->NextToken(token, false), values, 4);
    (def->*Set)(ParticleColour{values[0], values[1], values[2], values[3]});
    return end;
}

template <Vector3 ParticleDef::*Field>
QuibClass* ReadVector(ScriptManager* scripts, QuibClass* token, ParticleDef* def)
{
    // Reading starts at the token after the statement word, and the vector reader's last token is
    // returned.
    return ReadVector3FromScript(&(def->*Field), scripts->NextToken(token, false));
}

template <float ParticleDef::*Field>
void ReadNumber(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    def->*Field = scripts->GetFloat(value);
}

// The setter form, for fields whose delta must be recomputed whenever they change.
template <void (ParticleDef::*Set)(float)>
void ReadNumberInto(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    (def->*Set)(scripts->GetFloat(value));
}

template <uint8_t ParticleDef::*Field>
void ReadWord(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    def->*Field = WordByte(scripts, value);
}

// A function chosen by its vocabulary word's number.
template <ParticleFunction ParticleDef::*Field, ParticleFunction (*ByNumber)(uint16_t)>
void ReadFunction(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    def->*Field = ByNumber(WordNumber(scripts, value));
}

// "Blast" ( A , B ): five tokens, the punctuation not looked at.
QuibClass* ReadBlast(ScriptManager* scripts, QuibClass* token, ParticleDef* def)
{
    // Takes the five tokens after the word, where taken[1] is A and taken[3] is B. With fewer than
    // five, returns null and leaves the definition unchanged.
    QuibClass* taken[5];
    QuibClass* at = token;
    for (QuibClass*& next : taken) {
        at = scripts->NextToken(at, false);
        if (at == nullptr) {
            return nullptr;
        }
        next = at;
    }
    // B is always stored, but A turns the blast on only when it is above 0.01. So "Blast ( 0 , 3
    // )" sets BlastB to 3 and leaves Blast and BlastA as they were.
    def->BlastB = scripts->GetFloat(taken[3]);
    const float a = scripts->GetFloat(taken[1]);
    if (a > 0.01f) {
        def->Blast = 1;
        def->BlastA = a;
    }
    return taken[4];
}

void ReadName(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    // Copies at most the size of the name field, then gives the node the same name.
    StrCopyN(def->name, TextOf(scripts->GetString(value)), sizeof def->name);
    def->SetName(def->name);
    LogPriorityLine(kLogLevelEffectMade, "Creating effect %s", def->name);
}

void ReadTexture(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    // A failed lookup leaves material null, replacing whatever an earlier Texture statement set.
    def->material = ParticleMaterial(scripts->GetString(value));
    if (def->material == nullptr) {
        LogWarningLine("Failed to find texture");
    }
}

// A 2D definition draws in the overlay at the given depth.
void ReadIs2D(ScriptManager* scripts, QuibClass* value, ParticleDef* def)
{
    def->Is2D = 1;
    def->depth = scripts->GetFloat(value);
}

// One statement word with its reader: a value reader, or else a statement reader.
struct DefinitionField {
    const char* word;
    // Every entry sets exactly one of value and statement, and the lookup tries statement first.
    ValueReader value;
    StatementReader statement;
};

// Searched in order, and the first matching word wins.
const DefinitionField kDefinitionFields[] = {
    {"InitColour", nullptr, ReadColour<&ParticleDef::SetInitColour>},
    {"DestColour", nullptr, ReadColour<&ParticleDef::SetDestColour>},
    {"ForceConst", nullptr, ReadVector<&ParticleDef::ForceConst>},
    {"ForceChaos", nullptr, ReadVector<&ParticleDef::ForceChaos>},
    {"InitVelChaos", nullptr, ReadVector<&ParticleDef::InitVelChaos>},
    {"InitPosChaos", nullptr, ReadVector<&ParticleDef::InitPosChaos>},
    {"Blast", nullptr, ReadBlast},
    {"Drag", ReadNumber<&ParticleDef::Drag>, nullptr},
    {"Thrust", ReadNumber<&ParticleDef::Thrust>, nullptr},
    {"AmountCoeff", ReadNumber<&ParticleDef::AmountCoeff>, nullptr},
    {"DirCoeff", ReadNumber<&ParticleDef::DirCoeff>, nullptr},
    {"Life", ReadNumber<&ParticleDef::Life>, nullptr},
    {"LifeVariance", ReadNumber<&ParticleDef::LifeVariance>, nullptr},
    {"AmountUse", ReadWord<&ParticleDef::AmountUse>, nullptr},
    {"DirUse", ReadWord<&ParticleDef::DirUse>, nullptr},
    {"DirSource", ReadWord<&ParticleDef::DirSource>, nullptr},
    {"Name", ReadName, nullptr},
    {"Texture", ReadTexture, nullptr},
    {"Is2D", ReadIs2D, nullptr},
    {"InitRad", ReadNumberInto<&ParticleDef::SetInitRad>, nullptr},
    {"DestRad", ReadNumberInto<&ParticleDef::SetDestRad>, nullptr},
    {"MoveFunc", ReadFunction<&ParticleDef::move, MoveFunctionByNumber>, nullptr},
    {"ForceFunc", ReadFunction<&ParticleDef::force, ForceFunctionByNumber>, nullptr},
};

}  // namespace

// The outer block holds nothing to read, so the token passes through.
QuibClass* ParticlesScriptBlock(void*, QuibClass* token)
{
    return token;
}

QuibClass* ParticleDefinitionBegin(void* context, QuibClass* token)
{
    ParticleManager* manager = ManagerOf(context);
    if (manager != nullptr) {
        // The new definition becomes current and any spawn from the previous one is dropped, so
        // later Spawn fields cannot write into it.
        manager->currentDefinition = manager->NewDefinition();
        manager->currentSpawn = nullptr;
    }
    return token;
}

QuibClass* ParticleDefinitionField(void* context, QuibClass* token)
{
    ParticleManager* manager = ManagerOf(context);
    ParticleDef* def = manager != nullptr ? manager->currentDefinition : nullptr;
    if (def == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    for (const DefinitionField& field : kDefinitionFields) {
        if (!scripts->TokenIs(token, field.word)) {
            continue;
        }
        if (field.statement != nullptr) {
            // A statement reader returns its own last token, which is null when ReadBlast runs out
            // of tokens.
            return field.statement(scripts, token, def);
        }
        // A value reader gets the next token, and returning that token ends the statement there.
        QuibClass* value = scripts->NextToken(token, false);
        field.value(scripts, value, def);
        return value;
    }
    // An unknown word consumes only itself.
    return token;
}

QuibClass* ParticleSpawnBegin(void* context, QuibClass* token)
{
    ParticleManager* manager = ManagerOf(context);
    ParticleDef* def = manager != nullptr ? manager->currentDefinition : nullptr;
    if (manager == nullptr) {
        return token;
    }
    if (def == nullptr) {
        manager->currentSpawn = nullptr;
        return token;
    }
    // A trigger word stands between the block's name and its "{", whether or not the block
    // gets an entry: a block past the last entry is still read whole, its statements idle.
    const bool triggered = token != nullptr && g_scriptManager->GetOperator(token) != kTokOpenBrace;
    QuibClass* opening = triggered ? token->next : token;
    // Once all kMaxSpawnEffects slots are used, currentSpawn is cleared, so the block's fields are
    // still read but ignored.
    if (def->spawnCount >= kMaxSpawnEffects) {
        manager->currentSpawn = nullptr;
        return opening;
    }
    // Slots are taken in order, and spawnCount counts the slots filled so far.
    SpawnEffect* spawn = &def->spawns[def->spawnCount];
    ++def->spawnCount;
    manager->currentSpawn = spawn;
    // Only the trigger words name a trigger, although they share the table with the rest.
    spawn->trigger = triggered ? static_cast<uint32_t>(SpawnTriggerId(token->value.TextOrNull())) : kSpawnTriggerNormal;
    return opening;
}

QuibClass* ParticleSpawnField(void* context, QuibClass* token)
{
    ParticleManager* manager = ManagerOf(context);
    SpawnEffect* spawn = manager != nullptr ? manager->currentSpawn : nullptr;
    if (spawn == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    if (scripts->TokenIs(token, "Define")) {
        QuibClass* value = scripts->NextToken(token, false);
        // An unknown name leaves definition null and keeps the earlier definitionName.
        spawn->definition = manager->FindDefinition(scripts->GetString(value));
        if (spawn->definition != nullptr) {
            StrCopyN(spawn->definitionName, spawn->definition->name, sizeof spawn->definitionName);
            LogPriorityLine(kLogLevelEffectSpawn, "Spawn effect     : %s", spawn->definitionName);
        }
        return value;
    }
    // One branch handles both words and picks the field by checking which word it is.
    if (scripts->TokenIs(token, "Number") || scripts->TokenIs(token, "Variance")) {
        QuibClass* value = scripts->NextToken(token, false);
        (scripts->TokenIs(token, "Number") ? spawn->Number : spawn->Variance) = scripts->GetInt(value);
        return value;
    }
    if (scripts->TokenIs(token, "Chance")) {
        QuibClass* value = scripts->NextToken(token, false);
        spawn->Chance = scripts->GetFloat(value);
        return value;
    }
    if (scripts->TokenIs(token, "Function")) {
        QuibClass* value = scripts->NextToken(token, false);
        // The function number is narrowed to 16 bits, as it is for definition functions.
        spawn->function = SpawnFunctionByNumber(WordNumber(scripts, value));
        return value;
    }
    return token;
}
