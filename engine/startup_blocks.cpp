#include "engine/startup_blocks.h"

#include "engine/game_engine.h"
#include "foundation/message_manager.h"
#include "script/script_manager.h"

namespace {

// Reads the statement's next argument as a bool; a wrong kind clears the ok flag. At the
// end of the script the token stays null (the handler then ends the run) and the value is
// the empty one.
bool NextBool(ScriptManager* scripts, QuibClass** token)
{
    if (*token == nullptr) {
        return false;
    }
    *token = scripts->NextToken(*token, false);
    return scripts->GetBool(*token);
}

int32_t NextInt(ScriptManager* scripts, QuibClass** token)
{
    if (*token == nullptr) {
        return 0;
    }
    *token = scripts->NextToken(*token, false);
    return scripts->GetInt(*token);
}

}  // namespace

QuibClass* GraphicsScriptBlock(void* context, QuibClass* token)
{
    GameEngine* engine = static_cast<GameEngine*>(context);
    if (engine == nullptr || engine->scriptManager == nullptr) {
        return token;
    }
    ScriptManager* scripts = engine->scriptManager;
    if (scripts->TokenIs(token, "Create")) {
        if (engine->StartUp() != 0) {
            // Without graphics there is nothing to run: the script fails and the program
            // ends before the loop.
            scripts->SetOk(false);
            return nullptr;
        }
        return token;
    }
    if (scripts->TokenIs(token, "ChangeDir")) {
        QuibClass* argument = scripts->NextToken(token, false);
        engine->ChangeDirByName(scripts->GetString(argument));
        return argument;
    }
    return token;
}

QuibClass* StartUpScriptBlock(void* context, QuibClass* token)
{
    GameEngine* engine = static_cast<GameEngine*>(context);
    if (engine == nullptr || engine->scriptManager == nullptr) {
        return token;
    }
    ScriptManager* scripts = engine->scriptManager;
    StartupSettings& settings = engine->startupSettings;
    if (scripts->TokenIs(token, "Clear")) {
        settings.Reset();
    } else if (scripts->TokenIs(token, "Windowed")) {
        settings.windowed = NextBool(scripts, &token);
        settings.windowedAtStart = settings.windowed;
    } else if (scripts->TokenIs(token, "Minimal")) {
        settings.minimal = NextBool(scripts, &token);
    } else if (scripts->TokenIs(token, "OnTop")) {
        settings.onTop = NextBool(scripts, &token);
    } else if (scripts->TokenIs(token, "Resoloution")) {
        settings.width = NextInt(scripts, &token);
        settings.height = NextInt(scripts, &token);
    } else if (scripts->TokenIs(token, "ViewRescale")) {
        settings.viewRescale = NextBool(scripts, &token);
    } else if (scripts->TokenIs(token, "ForceConfig")) {
        settings.forceConfig = NextBool(scripts, &token);
    }
    return token;
}

void RegisterEngineScriptBlocks(GameEngine* engine)
{
    ScriptManager* scripts = engine->scriptManager;
    if (scripts == nullptr) {
        return;
    }
    scripts->AddCallback(GraphicsScriptBlock, engine, "Graphics", nullptr);
    scripts->AddCallback(StartUpScriptBlock, engine, "StartUp", "Graphics");
    scripts->AddCallback(MessagesScriptBlock, engine->messageManager, "Messages", "Graphics");
    // "Materials"/"Mat", "Scene"/"Model", "Input"/"Action"/"Mouse"/"Keyboard" and
    // "Particles"/"Definition"/"Spawn" are registered here, in that order, once their
    // managers exist.
    scripts->AddCallback(GfsScriptBlock, nullptr, "GFS", "Graphics");
}
