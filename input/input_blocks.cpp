/*
 * Handles the input sections of the script. Each handler receives one token of its block, acts on
 * it and returns the last token it consumed. RegisterInputScriptBlocks installs the handlers with
 * the Input Manager as their context, nesting Input under Graphics and the other three under
 * Input. Action blocks keep state: a Name statement selects or creates an action and stores it in
 * currentScriptAction. The ID, Type and Source statements that follow apply to that stored action.
 */
#include "input/input_blocks.h"

#include "input/action_def.h"
#include "input/input_drawing.h"
#include "input/input_manager.h"
#include "input/mouse.h"
#include "script/script_manager.h"

namespace {

// Skips the statement's arguments; returns the last one.
QuibClass* SkipArguments(ScriptManager* scripts, QuibClass* token, int count)
{
    // Stops early when the token stream ends, and then returns null.
    for (int i = 0; i < count && token != nullptr; ++i) {
        token = scripts->NextToken(token, false);
    }
    return token;
}

// Gives the number of argument tokens each action statement takes, so they can be skipped when
// there is no current action. Unknown words take none.
int ArgumentCount(ScriptManager* scripts, QuibClass* token)
{
    if (scripts->TokenIs(token, "Name") || scripts->TokenIs(token, "ID") || scripts->TokenIs(token, "Type")) {
        return 1;
    }
    if (scripts->TokenIs(token, "Source")) {
        return 2;
    }
    return 0;
}

}  // namespace

QuibClass* InputScriptBlock(void*, QuibClass* token)
{
    // The Input block has no statements of its own.
    return token;
}

QuibClass* ActionScriptBlock(void* context, QuibClass* token)
{
    InputManager* manager = static_cast<InputManager*>(context);
    ScriptManager* scripts = g_scriptManager;
    if (manager == nullptr || scripts == nullptr || token == nullptr) {
        return token;
    }
    if (scripts->TokenIs(token, "Name")) {
        QuibClass* argument = scripts->NextToken(token, false);
        const char* name = scripts->GetString(argument);
        // A missing name still consumes the argument and leaves currentScriptAction as it was.
        if (name == nullptr) {
            return argument;
        }
        ActionDef* action = manager->FindAction(name);
        if (action == nullptr) {
            // An unknown name creates a button action with id 0, which a later ID statement can
            // change.
            action = manager->CreateAction(0, name, kActionButton);
        }
        manager->currentScriptAction = action;
        return argument;
    }
    ActionDef* action = manager->currentScriptAction;
    // The stored action may have been removed since its Name statement. In that case the pointer
    // is cleared and the arguments are skipped, so they are not read as statements.
    if (action == nullptr || !manager->IsLiveChild(action)) {
        manager->currentScriptAction = nullptr;
        return SkipArguments(scripts, token, ArgumentCount(scripts, token));
    }
    if (scripts->TokenIs(token, "ID")) {
        QuibClass* argument = scripts->NextToken(token, false);
        action->id = static_cast<uint32_t>(scripts->GetInt(argument));
        return argument;
    }
    if (scripts->TokenIs(token, "Type")) {
        QuibClass* argument = scripts->NextToken(token, false);
        action->type = InputManager::InputWordToCode(scripts->GetString(argument));
        return argument;
    }
    if (scripts->TokenIs(token, "Source")) {
        QuibClass* first = scripts->NextToken(token, false);
        const uint32_t code = InputManager::InputWordToCode(scripts->GetString(first));
        QuibClass* second = scripts->NextToken(first, false);
        const uint32_t mode = InputManager::InputWordToCode(scripts->GetString(second));
        // The first Source word gives the code and the second gives the mode, both through
        // InputWordToCode.
        action->Bind(static_cast<int32_t>(code), static_cast<int32_t>(mode));
        return second;
    }
    return token;
}

QuibClass* MouseScriptBlock(void* context, QuibClass* token)
{
    InputManager* manager = static_cast<InputManager*>(context);
    ScriptManager* scripts = g_scriptManager;
    if (scripts == nullptr || token == nullptr) {
        return token;
    }
    // Without a manager or a mouse, the arguments are still consumed so parsing stays in step.
    MouseClass* mouse = manager != nullptr ? manager->mouse : nullptr;
    if (scripts->TokenIs(token, "Cursor")) {
        QuibClass* nameToken = scripts->NextToken(token, false);
        QuibClass* sizeToken = scripts->NextToken(nameToken, false);
        if (mouse != nullptr) {
            const char* name = scripts->GetString(nameToken);
            const float size = scripts->GetFloat(sizeToken);
            mouse->SetCursorByName(name, size, 0);
        }
        return sizeToken;
    }
    if (scripts->TokenIs(token, "MoveScale")) {
        QuibClass* xToken = scripts->NextToken(token, false);
        QuibClass* yToken = scripts->NextToken(xToken, false);
        if (mouse != nullptr) {
            mouse->moveScale.x = scripts->GetFloat(xToken);
            mouse->moveScale.y = scripts->GetFloat(yToken);
        }
        return yToken;
    }
    // Hide takes no argument and only clears visible.
    if (scripts->TokenIs(token, "Hide")) {
        if (mouse != nullptr) {
            mouse->visible = 0;
        }
        return token;
    }
    // Unknown words are returned unconsumed.
    return token;
}

QuibClass* KeyboardScriptBlock(void*, QuibClass* token)
{
    return token;
}

void RegisterInputScriptBlocks(ScriptManager* scripts, InputManager* manager)
{
    if (scripts == nullptr) {
        return;
    }
    scripts->AddCallback(InputScriptBlock, manager, "Input", "Graphics");
    scripts->AddCallback(ActionScriptBlock, manager, "Action", "Input");
    scripts->AddCallback(MouseScriptBlock, manager, "Mouse", "Input");
    scripts->AddCallback(KeyboardScriptBlock, manager, "Keyboard", "Input");
}
