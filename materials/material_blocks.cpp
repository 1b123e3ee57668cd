/*
 * Script handlers for the material manager. MaterialsScriptBlock takes manager-wide words,
 * MatScriptBlockBegin creates the material to be defined, and MatScriptBlock applies words to that
 * material. Each handler acts only when its context is the global manager and a script manager
 * exists. Each returns the last token it read, or the token it was given for words that take no
 * value and for words it does not know.
 */
#include "materials/material_blocks.h"

#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/texture_class.h"
#include "script/script_manager.h"

namespace {

MaterialManager* ManagerOf(void* context)
{
    MaterialManager* manager = static_cast<MaterialManager*>(context);
    // Any other context, or no script manager, gives null, and each handler then passes the token
    // back untouched.
    return (manager != nullptr && manager == g_materialManager && g_scriptManager != nullptr) ? manager : nullptr;
}

// "Tex" and "AlphaTex": the next texture layer of the material being defined.
void AddTextureLayer(MaterialManager* manager, MaterialClass* m, const char* file, uint8_t colourKey)
{
    // The cursor advances before loading, so a failed load leaves a gap: after a failed first Tex,
    // the next texture goes into layer 1.
    const int32_t layer = ++manager->layerCursor;
    TextureClass* t = manager->LoadTexture(file, colourKey, manager->DoMips, kPathTextures);
    if (t == nullptr) {
        return;
    }
    // A texture with alpha switches the material to alpha blending, over any earlier blend word; a
    // blend word after it still wins.
    if (t->hasAlpha != 0) {
        m->blendMode = kBlendAlpha;
    }
    LogLine(colourKey != 0 ? "AlphaTex : %s" : "Tex      : %s", t->fileName);
    // A ninth texture is loaded but has no layer to go in.
    m->SetLayer(layer, t);
}

}  // namespace

QuibClass* MaterialsScriptBlock(void* context, QuibClass* token)
{
    MaterialManager* manager = ManagerOf(context);
    if (manager == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    if (scripts->TokenIs(token, "Group")) {
        QuibClass* value = scripts->NextToken(token, false);
        // The group is stamped on textures loaded afterwards.
        manager->currentGroup = static_cast<uint32_t>(scripts->GetInt(value));
        return value;
    }
    if (scripts->TokenIs(token, "LoadPak")) {
        QuibClass* file = scripts->NextToken(token, false);
        manager->LoadPak(scripts->GetString(file));
        return file;
    }
    if (scripts->TokenIs(token, "SavePak")) {
        QuibClass* file = scripts->NextToken(token, false);
        QuibClass* group = scripts->NextToken(file, false);
        manager->SavePak(scripts->GetString(file), static_cast<uint32_t>(scripts->GetInt(group)));
        return group;
    }
    // Each flag is stored as 1 or 0; ForceClamp is copied into a material when its block begins,
    // so it must come before that block.
    uint8_t* flag = scripts->TokenIs(token, "DoMips")       ? &manager->DoMips
                    : scripts->TokenIs(token, "ForceClamp") ? &manager->ForceClamp
                    : scripts->TokenIs(token, "DelayLoad")  ? &manager->DelayLoad
                                                            : nullptr;
    if (flag != nullptr) {
        QuibClass* value = scripts->NextToken(token, false);
        *flag = scripts->GetBool(value) ? 1 : 0;
        return value;
    }
    if (scripts->TokenIs(token, "MakeBlank")) {
        manager->MakeBlank();
        return token;
    }
    if (scripts->TokenIs(token, "ListTextures")) {
        manager->ListTextures();
        return token;
    }
    return token;
}

QuibClass* MatScriptBlockBegin(void* context, QuibClass* token)
{
    MaterialManager* manager = ManagerOf(context);
    if (manager == nullptr) {
        return token;
    }
    // The material being defined is kept apart from the material last applied: the device
    // still holds the previous material's states, so the first draw with the new one must
    // set them.
    MaterialClass* m = manager->CreateMaterial(nullptr);
    manager->definingMaterial = m;
    if (m != nullptr) {
        m->clampFlag = manager->ForceClamp;
    }
    // Starts at -1 so that the first Tex goes into layer 0.
    manager->layerCursor = -1;
    return token;
}

QuibClass* MatScriptBlock(void* context, QuibClass* token)
{
    MaterialManager* manager = ManagerOf(context);
    MaterialClass* m = manager != nullptr ? manager->definingMaterial : nullptr;
    if (m == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    // Taken and has no effect here.
    if (scripts->TokenIs(token, "NoMip")) {
        return token;
    }
    if (scripts->TokenIs(token, "Tex") || scripts->TokenIs(token, "AlphaTex")) {
        const uint8_t colourKey = scripts->TokenIs(token, "AlphaTex") ? 1 : 0;
        QuibClass* file = scripts->NextToken(token, false);
        AddTextureLayer(manager, m, scripts->GetString(file), colourKey);
        return file;
    }
    struct BlendWord {
        const char* word;
        uint32_t mode;
    };
    static const BlendWord kBlendWords[] = {
        {"Glow", kBlendAdditive}, {"Subtract", kBlendSubtractive}, {"Invert", kBlendInvert}, {"Alpha", kBlendAlpha}};
    // Each blend word overwrites the mode, so the last one in the block wins.
    for (const BlendWord& blend : kBlendWords) {
        if (scripts->TokenIs(token, blend.word)) {
            m->blendMode = blend.mode;
            return token;
        }
    }
    if (scripts->TokenIs(token, "Clamp")) {
        m->clampFlag = 1;
        return token;
    }
    if (scripts->TokenIs(token, "Point")) {
        m->pointFlag = 1;
        return token;
    }
    if (scripts->TokenIs(token, "Group")) {
        QuibClass* value = scripts->NextToken(token, false);
        m->group = static_cast<uint32_t>(scripts->GetInt(value));
        return value;
    }
    if (scripts->TokenIs(token, "Font")) {
        QuibClass* w = scripts->NextToken(token, false);
        QuibClass* h = scripts->NextToken(w, false);
        // Two float tokens, read in order.
        m->SetFontGrid(scripts->GetFloat(w), scripts->GetFloat(h));
        return h;
    }
    return token;
}
