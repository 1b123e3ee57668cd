#pragma once
// What the foundation needs from the script layer, which sits above it. The Script Manager
// installs an implementation while it exists (SetScriptHooks(this adapter) when built,
// SetScriptHooks(nullptr) when destroyed); "no hooks" means "no Script Manager", and the
// node statements, the node command runners, the "Messages" block and the vector reader then
// do nothing.
#include <cstdint>

class NodeClass;
class QuibClass;

class ScriptHooks {
public:
    virtual ~ScriptHooks() = default;
    // Exact, case-sensitive match of the token's text, any token kind; false for null.
    virtual bool TokenIs(QuibClass* token, const char* text) = 0;
    // The next statement token after `after` (null: the first of the current layer).
    virtual QuibClass* NextToken(QuibClass* after, bool runBlocks) = 0;
    virtual int32_t GetInt(QuibClass* token) = 0;
    virtual float GetFloat(QuibClass* token) = 0;
    virtual const char* GetString(QuibClass* token) = 0;  // null for a non-text token
    // The token is the operator with this code ("(" is 21).
    virtual bool IsOperator(QuibClass* token, int32_t code) = 0;
    // In a fresh layer: load the file as a top-level script (isFile) or compile the text;
    // when Begin succeeds hand the first statement token (NextToken(null, false)) to
    // node->Command; then pop the layer with its tokens deleted and clear it.
    virtual void RunFirstStatement(NodeClass* node, const char* source, bool isFile) = 0;
};

void SetScriptHooks(ScriptHooks* hooks);
ScriptHooks* GetScriptHooks();

constexpr int32_t kScriptOperatorOpenParen = 21;
