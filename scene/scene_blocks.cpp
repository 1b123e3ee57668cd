#include "scene/scene_blocks.h"

#include "engine/game_engine.h"
#include "scene/scene_manager.h"
#include "script/script_manager.h"

QuibClass* SceneScriptBlock(void* context, QuibClass* token)
{
    SceneManager* scene = static_cast<SceneManager*>(context);
    ScriptManager* scripts = g_scriptManager;
    if (scene == nullptr || scripts == nullptr) {
        return token;
    }
    if (scripts->TokenIs(token, "SetFont")) {
        token = scripts->NextToken(token, false);
        // A name that is no font (or no material) leaves the current font as it is.
        scene->SetFontByName(scripts->GetString(token));
    }
    return token;
}

void RegisterSceneBlocks(GameEngine& engine)
{
    if (engine.scriptManager == nullptr || engine.sceneManager == nullptr) {
        return;
    }
    engine.scriptManager->AddCallback(SceneScriptBlock, engine.sceneManager, "Scene", "Graphics");
}
