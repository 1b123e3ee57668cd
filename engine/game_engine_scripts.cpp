// The three operations that run a whole script through the one Script Manager.
#include "engine/game_engine.h"
#include "script/script_manager.h"

bool GameEngine::RunScriptFile(const char* fileName)
{
    // A null name or a missing Script Manager fails without anything being run.
    if (fileName == nullptr || scriptManager == nullptr) {
        return false;
    }
    return scriptManager->RunFile(fileName);
}

bool GameEngine::RunScriptText(const char* text)
{
    if (text == nullptr || scriptManager == nullptr) {
        return false;
    }
    return scriptManager->RunText(text);
}

// Calls NextToken until it returns null; the loop body is empty, so the calls do the stepping. The
// manager is then reset with false, and IsOk gives the result.
bool GameEngine::RunScript()
{
    if (scriptManager == nullptr) {
        return false;
    }
    for (QuibClass* token = scriptManager->NextToken(nullptr, true); token != nullptr;
         token = scriptManager->NextToken(token, true)) {
    }
    scriptManager->Reset(false);
    return scriptManager->IsOk();
}
