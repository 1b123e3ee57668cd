// The Script Manager's life, block callbacks, the interpreter and the typed reads.
#include "script/script_manager.h"

#include <cstring>
#include <new>

#include "archive/gfs.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/node_class.h"
#include "foundation/script_hooks.h"
#include "foundation/strings.h"
#include "foundation/type_ids.h"

// Set by the constructor and cleared by the destructor of the same manager; GfsScriptBlock reaches
// the manager through it.
ScriptManager* g_scriptManager = nullptr;

// The foundation reaches scripts (node statements, node runners) through this.
class HooksAdapter : public ScriptHooks {
public:
    explicit HooksAdapter(ScriptManager* manager) : manager(manager) {}

    bool TokenIs(QuibClass* token, const char* text) override { return manager->TokenIs(token, text, -1); }
    QuibClass* NextToken(QuibClass* after, bool runBlocks) override { return manager->NextToken(after, runBlocks); }
    int32_t GetInt(QuibClass* token) override { return manager->GetInt(token); }
    float GetFloat(QuibClass* token) override { return manager->GetFloat(token); }
    const char* GetString(QuibClass* token) override { return manager->GetString(token); }
    bool IsOperator(QuibClass* token, int32_t code) override
    {
        return token != nullptr && token->kind == kTokenOperator && token->code == code;
    }
    // Loads or compiles the source into a fresh local layer pushed over the current one. The node
    // is handed the first statement's token with blocks not run. The layer is then popped and the
    // local layer cleared, so the tokens made here do not outlive the call.
    void RunFirstStatement(NodeClass* node, const char* source, bool isFile) override
    {
        if (node == nullptr || source == nullptr) {
            return;
        }
        ScriptLayer local;
        manager->PushLayer(&local);
        bool loaded = true;
        // A compiled text counts as loaded; only a file load can fail here.
        if (isFile) {
            loaded = manager->LoadScript(source, false);
        } else {
            manager->Compile(source);
        }
        // Begin fails on an empty layer, so a source that yields no tokens runs nothing.
        if (loaded && manager->Begin()) {
            node->Command(manager->NextToken(nullptr, false));
        }
        manager->PopLayer(true);
        manager->ClearLayer(&local);
    }

private:
    ScriptManager* manager;
};

ScriptManager::ScriptManager()
    : ok(false), includes{}, includeDepth(0), scratch{}, defines(nullptr), callbacks{}, activeBlocks{}, blockDepth(0),
      directiveDepth(0), blockLayer(nullptr), depthWarned(false), currentLayer(&rootLayer), savedLayers(nullptr),
      layerDepth(0), variables(nullptr), errorCount(0), cacheWriteFailed(false), recording(nullptr), hooks(nullptr)
{
    typeId = kTypeIdScriptManager;
    SetName("Script Manager");
    // A full reset brings every table, the callbacks included, to its empty state before the
    // manager is published through g_scriptManager and the hooks.
    Reset(true);
    g_scriptManager = this;
    hooks = new (std::nothrow) HooksAdapter(this);
    SetScriptHooks(hooks);
}

ScriptManager::~ScriptManager()
{
    Reset(true);
    // The global and the hooks are cleared only while they still point at this manager, so a newer
    // manager's registration is left in place.
    if (g_scriptManager == this) {
        g_scriptManager = nullptr;
    }
    if (GetScriptHooks() == hooks) {
        SetScriptHooks(nullptr);
    }
    delete hooks;
}

void ScriptManager::ClearScratch()
{
    scratch.text[0] = '\0';
    scratch.length = 0;
    scratch.finished = true;
    scratch.cut = false;
    scratch.scanKind = kScanNothing;
    scratch.operatorCode = 0;
}

// Recursion handles each left subtree while the loop walks the right links, so the recursion only
// deepens along left links.
void ScriptManager::FreeDefines(ScriptDefine* node)
{
    while (node != nullptr) {
        FreeDefines(node->left);
        ScriptDefine* right = node->right;
        delete[] node->name;
        delete[] node->replacement;
        delete node;  // "Script Define"
        node = right;
    }
}

void ScriptManager::Reset(bool full)
{
    // Empties the current layer and restores a saved one until none remain, then empties the root
    // layer as well.
    while (savedLayers != nullptr) {
        DeleteLayerTokens(currentLayer);
        RestoreLayer();
    }
    currentLayer = &rootLayer;
    DeleteLayerTokens(&rootLayer);
    layerDepth = 0;

    FreeDefines(defines);
    defines = nullptr;
    DeleteVariableList(variables);
    variables = nullptr;

    ClearScratch();
    // Bounding by kMaxIncludes as well keeps the loop inside the table whatever includeDepth
    // holds.
    for (int i = 0; i < includeDepth && i < kMaxIncludes; ++i) {
        MemFree(includes[i].text);
        includes[i].text = nullptr;
        includes[i].name[0] = '\0';
    }
    includeDepth = 0;

    for (ActiveBlock& block : activeBlocks) {
        block = ActiveBlock{};
    }
    blockDepth = 0;
    directiveDepth = 0;
    blockLayer = nullptr;
    depthWarned = false;
    // A partial reset, as RunFile and RunText make after each run, keeps the registered callbacks;
    // only a full reset drops them.
    if (full) {
        for (ScriptCallback& callback : callbacks) {
            callback = ScriptCallback{};
        }
    }
}

void ScriptManager::Error(const char* format, const char* argument)
{
    // Every call counts as an error. A null argument prints format through "%s", so percent signs
    // in the message are not read as conversions.
    ++errorCount;
    if (argument != nullptr) {
        LogErrorLine(format, argument);
    } else {
        LogErrorLine("%s", format);
    }
}

// --- Blocks ---------------------------------------------------------------------------

bool ScriptManager::AddCallback(ScriptHandler handler, void* context, const char* name, const char* parent)
{
    if (name == nullptr) {
        return false;
    }
    // Duplicates are checked by the same rule FindCallback uses, so a name already registered
    // without a parent is refused under any parent.
    if (FindCallback(name, parent) != nullptr) {
        if (parent == nullptr) {
            LogWarningLine("Script callback %s, already exists", name);
        } else {
            LogWarningLine("Script callback %s.%s, already exists", parent, name);
        }
        return false;
    }
    // Takes the first free slot and resets it before filling it, so no begin handler or parent
    // from an earlier use survives.
    for (ScriptCallback& callback : callbacks) {
        if (callback.used != 0) {
            continue;
        }
        callback = ScriptCallback{};
        callback.used = 1;
        callback.handler = handler;
        callback.context = context;
        StrCopyN(callback.name, name, sizeof callback.name);
        if (parent != nullptr) {
            StrCopyN(callback.parent, parent, sizeof callback.parent);
        }
        return true;
    }
    LogWarningLine("Script callback, fialed to add %s, list full", name);
    return false;
}

bool ScriptManager::SetBeginHandler(ScriptHandler beginHandler, const char* name, const char* parent)
{
    // The callback must already be added. The begin handler runs in RunBlock before the '{' check
    // and may return a different opening token.
    ScriptCallback* callback = FindCallback(name, parent);
    if (callback == nullptr) {
        return false;
    }
    callback->beginHandler = beginHandler;
    return true;
}

ScriptCallback* ScriptManager::FindCallback(const char* name, const char* parent)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (ScriptCallback& callback : callbacks) {
        if (callback.used == 0 || std::strcmp(callback.name, name) != 0) {
            continue;
        }
        // A callback with no parent matches any parent argument, null included; a callback with a
        // parent matches only that parent.
        if (callback.parent[0] == '\0' || (parent != nullptr && std::strcmp(callback.parent, parent) == 0)) {
            return &callback;
        }
    }
    return nullptr;
}

ScriptCallback* ScriptManager::FindCallbackForToken(QuibClass* token)
{
    const char* name = token != nullptr ? token->value.TextOrNull() : nullptr;
    if (name == nullptr) {
        return nullptr;
    }
    // Matches by name alone and the first used slot wins; NextToken checks the parent afterwards.
    for (ScriptCallback& callback : callbacks) {
        if (callback.used != 0 && std::strcmp(callback.name, name) == 0) {
            return &callback;
        }
    }
    return nullptr;
}

int ScriptManager::FindActiveBlock(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < kMaxActiveBlocks; ++i) {
        if (activeBlocks[i].used != 0 && std::strcmp(activeBlocks[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

bool ScriptManager::IsBlockActive(const char* name)
{
    return FindActiveBlock(name) >= 0;
}

void ScriptManager::MarkBlockActive(const char* name)
{
    // Marking is idempotent. When the table is full the name is not marked, and IsBlockActive then
    // reports it inactive.
    if (name == nullptr || FindActiveBlock(name) >= 0) {
        return;
    }
    for (ActiveBlock& block : activeBlocks) {
        if (block.used == 0) {
            block.used = 1;
            StrCopyN(block.name, name, sizeof block.name);
            return;
        }
    }
}

void ScriptManager::UnmarkBlockActive(const char* name)
{
    // Marks are kept by name, so nested blocks of the same name share one mark, and the inner
    // run's unmark also clears it for the outer run.
    const int index = FindActiveBlock(name);
    if (index >= 0) {
        activeBlocks[index] = ActiveBlock{};
    }
}

// --- Running --------------------------------------------------------------------------

bool ScriptManager::Begin()
{
    // Only a layer with at least one token can start. Success sets ok, which reads of the wrong
    // kind later clear.
    if (currentLayer->first == nullptr) {
        return false;
    }
    ok = true;
    return true;
}

namespace {

bool IsOperatorToken(const QuibClass* token, int code)
{
    return token != nullptr && token->kind == kTokenOperator && token->code == code;
}

}  // namespace

QuibClass* ScriptManager::NextToken(QuibClass* after, bool runBlocks)
{
    if (currentLayer->first == nullptr) {
        return nullptr;
    }
    // Inside a running block, a read after the last token (a statement cut short) stays at
    // the end: starting again from the first token would run the script into itself.
    if (after == nullptr && blockDepth > 0 && currentLayer == blockLayer) {
        return nullptr;
    }
    // A null after starts at the layer's first token, and separators are skipped either way.
    QuibClass* token = after != nullptr ? after->next : currentLayer->first;
    while (token != nullptr && token->kind == kTokenSeparator) {
        token = token->next;
    }
    // Only identifier tokens can name a block, and only when runBlocks is set.
    if (token == nullptr || !runBlocks || token->kind != kTokenIdentifier) {
        return token;
    }
    ScriptCallback* callback = FindCallbackForToken(token);
    if (callback == nullptr) {
        return token;
    }
    // A callback registered with parent "A" runs only while a block named "A" is marked active;
    // otherwise its name comes back as a plain token.
    if (callback->parent[0] != '\0' && !IsBlockActive(callback->parent)) {
        return token;
    }
    if (blockDepth >= kMaxBlockDepth) {
        // Once a run: a script of a hundred thousand nested blocks would fill the disk.
        if (!depthWarned) {
            LogWarningLine("Script block %s nested too deeply, not run (said once)", callback->name);
        }
        depthWarned = true;
        return token;
    }
    // RunBlock returns the token after the block's '}', so the caller continues past the whole
    // block.
    return RunBlock(callback, token);
}

QuibClass* ScriptManager::RunBlock(ScriptCallback* callback, QuibClass* nameToken)
{
    // Name, handler and context are copied at entry, so the closing log line and the unmark use
    // these values even if the slot changes during the run.
    char name[32];
    StrCopyN(name, callback->name, sizeof name);
    const ScriptHandler handler = callback->handler;
    void* const context = callback->context;

    // The opening line is logged only while ok is set; the closing line at the end is logged
    // regardless.
    if (ok) {
        LogLine("%s {", name);
    }
    LogIndent();
    MarkBlockActive(name);

    QuibClass* opening = nameToken->next;
    if (callback->beginHandler != nullptr) {
        opening = callback->beginHandler(context, opening);
    }
    // Without a '{' right after the name the block's statements do not run, and the block
    // stays marked active (as it stands in the log: an opening line and no closing one).
    if (opening == nullptr || !IsOperatorToken(opening, kTokOpenBrace)) {
        return opening;
    }

    // Depth and block layer are saved and restored around the loop so that a nested block returns
    // control with the outer block's layer in place; NextToken relies on them to stop at the
    // layer's end.
    ++blockDepth;
    ScriptLayer* const outerLayer = blockLayer;
    blockLayer = currentLayer;
    QuibClass* previous = opening;
    QuibClass* result = nullptr;
    for (;;) {
        // With runBlocks set, nested blocks run from here, each handing back the token after its
        // own '}'.
        QuibClass* statement = NextToken(previous, true);
        if (IsOperatorToken(statement, kTokCloseBrace)) {
            result = statement->next;
            break;
        }
        // Without a handler the statement itself counts as consumed, so the loop just steps token
        // by token to the '}'.
        QuibClass* consumed = handler != nullptr ? handler(context, statement) : statement;
        // Reaching the layer's end without a '}', or a handler that returns null, ends the block
        // with a null result.
        if (statement == nullptr || consumed == nullptr) {
            break;
        }
        // A handler must move forward; one that hands back the point before its statement
        // would make the block loop for ever.
        previous = consumed == previous ? statement : consumed;
    }
    blockLayer = outerLayer;
    --blockDepth;

    UnmarkBlockActive(name);
    LogOutdent();
    LogLine("} %s", name);
    return result;
}

namespace {

void RunAllBlocks(ScriptManager* manager)
{
    // Walks the current layer to its end with blocks run; tokens outside any block are just
    // stepped over.
    QuibClass* token = manager->NextToken(nullptr, true);
    while (token != nullptr) {
        token = manager->NextToken(token, true);
    }
}

}  // namespace

bool ScriptManager::RunFile(const char* fileName)
{
    // Every path ends in Reset(false), so tokens, defines and variables last only for the run
    // while the callbacks stay registered. The result is ok, which a mistyped read during the run
    // clears.
    if (!LoadScript(fileName, false) || !Begin()) {
        Reset(false);
        return false;
    }
    RunAllBlocks(this);
    Reset(false);
    return ok;
}

bool ScriptManager::RunText(const char* text)
{
    // Compile reports no failure here; a source that gives no tokens is caught by Begin.
    Compile(text);
    if (!Begin()) {
        Reset(false);
        return false;
    }
    RunAllBlocks(this);
    Reset(false);
    return ok;
}

// --- Token reads ----------------------------------------------------------------------

bool ScriptManager::TokenIs(QuibClass* token, const char* text, int kind)
{
    return token != nullptr && token->TokenIs(text, kind);
}

bool ScriptManager::IsTokenKind(QuibClass* token, int kind)
{
    return token != nullptr && token->kind == kind;
}

int ScriptManager::GetOperator(QuibClass* token)
{
    return token != nullptr && token->kind == kTokenOperator ? token->code : 0;
}

int32_t ScriptManager::GetInt(QuibClass* token)
{
    if (token == nullptr) {
        return 0;
    }
    // Int and float tokens both convert through DataClass. Any other kind yields 0 and clears ok,
    // while a null token yields 0 and leaves ok alone.
    if (token->kind == kTokenInt || token->kind == kTokenFloat) {
        return token->value.GetInt();
    }
    ok = false;
    return 0;
}

float ScriptManager::GetFloat(QuibClass* token)
{
    if (token == nullptr) {
        return 0.0f;
    }
    if (token->kind == kTokenInt || token->kind == kTokenFloat) {
        return token->value.GetFloat();
    }
    ok = false;
    return 0.0f;
}

const char* ScriptManager::GetString(QuibClass* token)
{
    if (token == nullptr) {
        return nullptr;
    }
    if (token->kind == kTokenString || token->kind == kTokenIdentifier) {
        return token->value.TextOrNull();
    }
    ok = false;
    return nullptr;
}

bool ScriptManager::GetBool(QuibClass* token)
{
    if (token == nullptr) {
        return false;
    }
    // Int tokens are accepted as booleans as well; the conversion is DataClass's.
    if (token->kind == kTokenBool || token->kind == kTokenInt) {
        return token->value.GetBool();
    }
    ok = false;
    return false;
}

bool ScriptManager::IsLiteral(QuibClass* token)
{
    return token != nullptr && (token->kind == kTokenString || token->kind == kTokenInt || token->kind == kTokenFloat ||
                                token->kind == kTokenBool);
}

bool ScriptManager::IsTypeKeyword(int code)
{
    // Covers codes 9 to 12 (int, string, float, bool); struct, code 14, falls outside.
    return code >= kKeywordInt && code <= kKeywordBool;
}

QuibClass* ScriptManager::ReadFloatList(QuibClass* token, float* out, int count)
{
    // Without an opening '(' the token comes back unchanged. Otherwise the result is the ')'
    // token, or null when the layer ends first.
    if (token == nullptr || out == nullptr || !IsOperatorToken(token, kTokOpenParen)) {
        return token;
    }
    int stored = 0;
    QuibClass* item = token;
    for (;;) {
        item = NextToken(item, false);
        if (item == nullptr) {
            return nullptr;
        }
        if (IsOperatorToken(item, kTokCloseParen)) {
            return item;
        }
        // Commas are skipped, and items past count are read but dropped. For example, count 2 with
        // "(1, 2, 3)" stores 1 and 2 and returns the ')'.
        if (item->TokenIs(",") || stored >= count) {
            continue;
        }
        if (item->kind == kTokenInt || item->kind == kTokenFloat) {
            out[stored++] = item->value.GetFloat();
        } else {
            // A non-numeric item still takes its slot, as 0, and clears ok.
            out[stored++] = 0.0f;
            ok = false;
        }
    }
}

QuibClass* ScriptManager::DeclareVariable(QuibClass* token, StructNode** out)
{
    // *out stays null on every early return.
    if (out != nullptr) {
        *out = nullptr;
    }
    if (token == nullptr || token->kind != kTokenKeyword || !IsTypeKeyword(token->code)) {
        return token;
    }
    QuibClass* nameToken = token->next;
    // The name is read through next, so it must follow the keyword directly; separators between
    // them are not skipped here.
    if (nameToken == nullptr || nameToken->kind != kTokenIdentifier) {
        Error("Script : decleration missing identifier");
        return token;
    }
    // AddVariable returns null for a name already declared, so a redeclaration keeps the old
    // variable and leaves out null, while parsing still continues after the name.
    StructNode* variable = AddVariable(nameToken->value.TextOrNull(), nullptr);
    if (out != nullptr) {
        *out = variable;
    }
    if (variable != nullptr) {
        // Each type starts at its zero value; bool, code 12, takes the default branch.
        switch (token->code) {
        case kKeywordInt:
            variable->value.SetInt(0);
            break;
        case kKeywordString:
            variable->value.SetString("", false);
            break;
        case kKeywordFloat:
            variable->value.SetFloat(0.0f);
            break;
        default:
            variable->value.SetBool(false);
            break;
        }
    }
    // Returns the token after the name, e.g. the '=' of "int x = 5". An '=' with nothing behind it
    // is logged but still returned.
    QuibClass* after = nameToken->next;
    if (IsOperatorToken(after, kTokAssign) && after->next == nullptr) {
        Error("Script : missing data");
    }
    return after;
}

// --- Variables ------------------------------------------------------------------------

StructNode* ScriptManager::FindVariable(const char* name, StructNode* parent)
{
    if (name == nullptr) {
        return nullptr;
    }
    // A null parent searches the top-level list, any other parent its members; names compare
    // exactly.
    for (StructNode* node = parent != nullptr ? parent->firstMember : variables; node != nullptr; node = node->next) {
        if (std::strcmp(node->name, name) == 0) {
            return node;
        }
    }
    return nullptr;
}

StructNode* ScriptManager::AddVariable(const char* name, StructNode* parent)
{
    if (name == nullptr || FindVariable(name, parent) != nullptr) {
        return nullptr;
    }
    StructNode* node = new (std::nothrow) StructNode;  // "StructNode"
    if (node == nullptr) {
        return nullptr;
    }
    StrCopyN(node->name, name, sizeof node->name);
    node->parent = parent;
    // New nodes go to the front of their list, so each list holds its variables in reverse order
    // of declaration.
    StructNode*& head = parent != nullptr ? parent->firstMember : variables;
    node->next = head;
    head = node;
    return node;
}

// --- The "GFS" block ------------------------------------------------------------------

QuibClass* GfsScriptBlock(void*, QuibClass* token)
{
    ScriptManager* manager = g_scriptManager;
    // Handles "Version <number>" inside the GFS block. Any other statement is returned unchanged,
    // which RunBlock treats as consumed and steps past.
    if (manager == nullptr || !manager->TokenIs(token, "Version")) {
        return token;
    }
    QuibClass* number = manager->NextToken(token, false);
    if (number == nullptr) {
        return token;
    }
    // GetFloat accepts an int or a float; any other token sets the version to 0 and clears ok.
    GFS::SetVersion(manager->GetFloat(number));
    // Returning the number token makes the block continue after it.
    return number;
}
