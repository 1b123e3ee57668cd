#pragma once
// The Script Manager: turns script text into tokens (loader, tokenizer, preprocessor),
// keeps token layers, runs blocks through the handlers registered for them, and reads and
// writes compiled ".Quib" files. One instance, created by the engine; it publishes itself
// in g_scriptManager and installs the foundation's script hooks while it exists.
//
// A block handler gets the first token of one statement, reads its arguments with
// NextToken(previous, false) and the typed reads, and returns the last token it consumed
// (the token as given when the statement means nothing to it). Null ends the whole run.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "script/quib.h"

typedef QuibClass* (*ScriptHandler)(void* context, QuibClass* token);

struct SourceList;

struct ScriptCallback {
    ScriptHandler handler;
    ScriptHandler beginHandler;  // or null
    void* context;
    char name[32];
    char parent[32];  // empty for a top-level block
    uint8_t used;
};

// Scan kinds of the tokenizer's last scan.
enum ScanKind : int32_t {
    kScanNothing = -1,
    kScanPunct = 4,
    kScanString = 5,
    kScanInt = 6,
    kScanFloat = 7,
    kScanIdentifier = 8,
    kScanDirective = 9,
};

// Character classes of the tokenizer, by the byte's unsigned value.
enum ScriptCharClass : int32_t {
    kCharEnd = 0,
    kCharBlank = 1,
    kCharLetter = 2,
    kCharDigit = 3,
    kCharPunct = 4,
};
int ScriptClassOf(unsigned char c);

struct ScriptDefine {
    char* name;         // "define str"
    int32_t key;        // the name's signed byte sum
    char* replacement;  // "replace str"
    ScriptDefine* left;
    ScriptDefine* right;
};

class ScriptManager : public NodeListClass {
public:
    static constexpr int kMaxIncludes = 16;
    static constexpr int kMaxCallbacks = 256;
    static constexpr int kMaxActiveBlocks = 128;
    static constexpr int kTokenTextSize = 512;
    // Blocks nested deeper than this are not run (the stack would not hold them).
    static constexpr int kMaxBlockDepth = 128;
    // A directive whose operand is itself a directive nests; past this depth the rest of
    // the text is dropped rather than the stack overflowing.
    static constexpr int kMaxDirectiveDepth = 32;
    // A script file larger than this is refused (a start-up script is a few kilobytes).
    static constexpr uint64_t kMaxScriptFileBytes = 16u * 1024u * 1024u;

    ScriptManager();
    ~ScriptManager() override;

    // Clears layers, defines, variables, the scratch, open includes and active blocks;
    // full also empties the callback table. The ok flag keeps its value.
    using NodeListClass::Reset;
    void Reset(bool full);

    // Blocks.
    bool AddCallback(ScriptHandler handler, void* context, const char* name, const char* parent);
    bool SetBeginHandler(ScriptHandler beginHandler, const char* name, const char* parent);
    ScriptCallback* FindCallback(const char* name, const char* parent);
    ScriptCallback* FindCallbackForToken(QuibClass* token);
    bool IsBlockActive(const char* name);
    void MarkBlockActive(const char* name);
    void UnmarkBlockActive(const char* name);
    int FindActiveBlock(const char* name);  // index of the entry, or -1

    // Running.
    bool Begin();
    QuibClass* NextToken(QuibClass* after, bool runBlocks);
    // Runs a whole script: loads it (or compiles the text) into the current layer, runs
    // every top-level block in order, then clears the layer. The result is the ok flag.
    bool RunFile(const char* fileName);
    bool RunText(const char* text);

    // Token reads; a read of the wrong kind gives the empty result and clears the ok flag.
    bool TokenIs(QuibClass* token, const char* text, int kind = -1);
    bool IsTokenKind(QuibClass* token, int kind);
    int GetOperator(QuibClass* token);
    int32_t GetInt(QuibClass* token);
    float GetFloat(QuibClass* token);
    const char* GetString(QuibClass* token);
    bool GetBool(QuibClass* token);
    bool IsLiteral(QuibClass* token);
    static bool IsTypeKeyword(int code);
    QuibClass* ReadFloatList(QuibClass* token, float* out, int count);
    QuibClass* DeclareVariable(QuibClass* token, StructNode** out);

    bool IsOk() const { return ok; }
    void SetOk(bool value) { ok = value; }

    // Loader, tokenizer and preprocessor.
    bool OpenScript(const char* fileName);
    bool CloseScript();
    void Compile(const char* text);
    const char* ScanToken(const char* p);
    ScriptDefine* AddDefine(const char* name, const char* value);
    ScriptDefine* FindDefine(const char* name);
    void ApplyDefine(char* text);
    static int LookupKeyword(const char* word);
    static int LookupDirective(const char* word);
    const char* TokenText() const { return scratch.text; }
    int LastScanKind() const { return scratch.scanKind; }
    int IncludeDepth() const { return includeDepth; }

    // Token layers.
    QuibClass* NewToken();
    void DeleteToken(QuibClass* token);
    void RemoveDoubleSeparators();
    void ClearLayer(ScriptLayer* layer);
    void ClearCurrentLayer();
    bool PushLayer(ScriptLayer* layer);
    bool PopLayer(bool clearFirst);
    void SaveCurrentLayer();
    bool RestoreLayer();
    ScriptLayer* CurrentLayer() const { return currentLayer; }
    ScriptLayer* RootLayer() { return &rootLayer; }
    int LayerDepth() const { return layerDepth; }
    // Save or load a layer in the ".Quib" layout; false when the archive failed.
    bool SerializeLayer(ScriptLayer* layer);
    // Writes the layer as text (the -A tool's format); false when it could not be written.
    bool DumpText(ScriptLayer* layer, const char* fileName);

    // Files.
    bool LoadScript(const char* fileName, bool isInclude);
    bool LoadLayerFile(const char* fileName);
    bool SaveLayerFile(const char* fileName);
    bool ViewCompiledFile(const char* fileName);  // -A
    bool CompileFile(const char* fileName);       // -T

    // Variables.
    StructNode* AddVariable(const char* name, StructNode* parent);
    StructNode* FindVariable(const char* name, StructNode* parent);
    StructNode* FirstVariable() const { return variables; }

    // Errors logged by the tokenizer and loader since construction; a compile that adds
    // to it is not saved as ".Quib".
    int32_t ErrorCount() const { return errorCount; }

private:
    struct IncludeEntry {
        char* text;
        char name[32];
    };
    struct TokenScratch {
        char text[kTokenTextSize];
        int32_t length;
        bool finished;
        bool cut;
        int32_t scanKind;
        int32_t operatorCode;
    };
    struct SavedLayer {
        ScriptLayer* layer;
        SavedLayer* below;
    };
    struct ActiveBlock {
        uint8_t used;
        char name[32];
    };

    void Error(const char* format, const char* argument = nullptr);
    QuibClass* RunBlock(ScriptCallback* callback, QuibClass* nameToken);
    enum class CompiledLoad {
        Loaded,
        NotOfTheText,  // read whole, but compiled from another text than the one there
        Failed,
    };
    // Loads a ".Quib" into the current layer. With textName, only when it was compiled from
    // that text and the texts it included as they are now in textDirectory.
    CompiledLoad LoadCompiledInto(const char* fileName, bool append, const char* textName, const char* textDirectory);
    bool CompileText(const char* fileName, const char* compiled, bool isInclude);
    // The current layer as a ".Quib", with the texts it was compiled from when given.
    bool SaveCompiledFile(const char* fileName, SourceList* texts);
    void FreeDefines(ScriptDefine* node);
    void ClearScratch();

    // Scanner parts (script_manager_tokenizer.cpp).
    void AppendChar(char c);
    const char* AppendCharAt(const char* p);
    void FinishToken();
    const char* ReadUntilChar(const char* p, char stop);
    const char* ReadWhileClass(const char* p, int charClass);
    const char* ReadWhileEitherClass(const char* p, int class1, int class2);
    bool TokenTextIs(const char* text) const;
    const char* ScanNumber(const char* p);
    const char* ScanOperator(const char* p);
    const char* ScanDirective(const char* p);
    const char* ScanDirectiveBody(const char* p);
    const char* SkipRegion(const char* p, const char* errorText);
    bool AppendScannedToken();  // false when the token cannot be allocated

    bool ok;
    IncludeEntry includes[kMaxIncludes];
    int32_t includeDepth;
    TokenScratch scratch;
    ScriptDefine* defines;
    ScriptCallback callbacks[kMaxCallbacks];
    ActiveBlock activeBlocks[kMaxActiveBlocks];
    int32_t blockDepth;
    int32_t directiveDepth;
    ScriptLayer* blockLayer;  // the layer whose block is running, while one is
    bool depthWarned;
    ScriptLayer rootLayer;
    ScriptLayer* currentLayer;
    SavedLayer* savedLayers;
    int32_t layerDepth;
    StructNode* variables;
    int32_t errorCount;
    // Set when a compiled text's ".Quib" could not be written; the compile tool fails on it.
    bool cacheWriteFailed;
    // While a top-level text is compiled: every text read for it (itself, then its includes).
    SourceList* recording;
    class HooksAdapter* hooks;
};

extern ScriptManager* g_scriptManager;

// The "GFS" block (inside "Graphics", no context): "Version" float sets the archive code
// version and stores it in the registry; other statements are passed over.
QuibClass* GfsScriptBlock(void* context, QuibClass* token);
