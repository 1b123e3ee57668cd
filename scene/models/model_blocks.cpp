/*
 * Script token handlers. Each takes a token, acts on it and returns the last token it used, which
 * is the argument token whenever the command has one. Load and Find set the Scene Manager's
 * current model, which ReCentre then acts on. Scale, SmoothAngle and Collidable only set pending
 * values that a later Load passes to LoadModel, and ModelScriptBlockReset restores their defaults.
 */
#include "scene/models/model_blocks.h"

#include "foundation/type_ids.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "scene/models/model_class.h"
#include "scene/scene_manager.h"
#include "script/script_manager.h"

namespace {

SceneManager* SceneOf(void* context)
{
    SceneManager* scene = static_cast<SceneManager*>(context);
    // Handlers act only on the global Scene Manager, and only while the Script Manager exists;
    // otherwise the token is handed back unchanged.
    return (scene != nullptr && scene == g_sceneManager && g_scriptManager != nullptr) ? scene : nullptr;
}

}  // namespace

QuibClass* SceneScriptBlock(void* context, QuibClass* token)
{
    SceneManager* scene = SceneOf(context);
    if (scene == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    // A material becomes the font only when its font flag is set; otherwise the current font
    // stays.
    if (scripts->TokenIs(token, "SetFont")) {
        QuibClass* name = scripts->NextToken(token, false);
        MaterialClass* font =
            g_materialManager != nullptr ? g_materialManager->FindMaterial(scripts->GetString(name)) : nullptr;
        if (font != nullptr && font->fontFlag != 0) {
            scene->currentFont = font;
        }
        return name;
    }
    if (scripts->TokenIs(token, "Unload")) {
        QuibClass* name = scripts->NextToken(token, false);
        if (ModelClass* model = scene->FindModel(scripts->GetString(name))) {
            scene->Kill(model);  // its OnKill lets every user of it go
            // The current model is cleared whatever it was, so a later ReCentre cannot reach the
            // killed model through it.
            scene->currentModel = nullptr;
        }
        return name;
    }
    return token;
}

QuibClass* ModelScriptBlockReset(void* context, QuibClass* token)
{
    SceneManager* scene = static_cast<SceneManager*>(context);
    // Unlike the other handlers, the reset does not need the Script Manager.
    if (scene != nullptr && scene == g_sceneManager) {
        scene->pendingCollidable = 0;
        scene->pendingScale = 1.0f;
        scene->pendingSmoothAngle = 50.0f;
        scene->currentModel = nullptr;
    }
    return token;
}

QuibClass* ModelScriptBlock(void* context, QuibClass* token)
{
    SceneManager* scene = SceneOf(context);
    if (scene == nullptr || token == nullptr) {
        return token;
    }
    ScriptManager* scripts = g_scriptManager;
    if (scripts->TokenIs(token, "Load")) {
        QuibClass* file = scripts->NextToken(token, false);
        // The pending values are read now, so a Scale or Collidable given after Load does not
        // affect this load.
        scene->currentModel = scene->LoadModel(scripts->GetString(file), scene->pendingScale,
                                               scene->pendingCollidable != 0, scene->pendingSmoothAngle);
        return file;
    }
    if (scripts->TokenIs(token, "Find")) {
        QuibClass* name = scripts->NextToken(token, false);
        scene->currentModel = scene->FindModel(scripts->GetString(name));
        return name;
    }
    if (scripts->TokenIs(token, "Collidable")) {
        // Takes no argument, so the same token is returned.
        scene->pendingCollidable = 1;
        return token;
    }
    if (scripts->TokenIs(token, "Scale")) {
        QuibClass* value = scripts->NextToken(token, false);
        scene->pendingScale = scripts->GetFloat(value);
        return value;
    }
    if (scripts->TokenIs(token, "SmoothAngle")) {
        QuibClass* value = scripts->NextToken(token, false);
        scene->pendingSmoothAngle = scripts->GetFloat(value);
        return value;
    }
    if (scripts->TokenIs(token, "ReCentre")) {
        // ReCentre with no current model is ignored.
        if (scene->currentModel != nullptr) {
            scene->currentModel->ReCentre();
        }
        return token;
    }
    // Unknown tokens are handed back unchanged.
    return token;
}
