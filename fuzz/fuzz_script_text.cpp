// Compiles arbitrary bytes as script text and runs its blocks through a few handlers that
// use the typed reads.
#include <cstdint>
#include <string>

#include "foundation/random.h"
#include "script/script_manager.h"

namespace {

// One handler serves all three blocks, with the manager as context. It returns the last token it
// used, or the token itself when it read nothing.
QuibClass* Statement(void* context, QuibClass* token)
{
    ScriptManager* manager = static_cast<ScriptManager*>(context);
    if (token == nullptr) {
        return nullptr;
    }
    if (manager->TokenIs(token, "Size")) {
        QuibClass* width = manager->NextToken(token, false);
        manager->GetInt(width);
        // If NextToken gives null, the handler falls back to token, so a non-null input never
        // returns null.
        return width != nullptr ? width : token;
    }
    if (manager->TokenIs(token, "List")) {
        float values[4];
        // The list is capped at 4, matching values.
        QuibClass* end = manager->ReadFloatList(manager->NextToken(token, false), values, 4);
        return end != nullptr ? end : token;
    }
    // Any other keyword is read as a declaration.
    if (manager->IsTokenKind(token, kTokenKeyword)) {
        QuibClass* after = manager->DeclareVariable(token, nullptr);
        return after != nullptr ? after : token;
    }
    return token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The manager is built once, with handlers chained Graphics, StartUp and Inner, each naming
    // the block before it as its last argument.
    static ScriptManager* manager = [] {
        Random::Init();
        ScriptManager* created = new ScriptManager;
        created->AddCallback(Statement, created, "Graphics", nullptr);
        created->AddCallback(Statement, created, "StartUp", "Graphics");
        created->AddCallback(Statement, created, "Inner", "StartUp");
        return created;
    }();
    // No includes: the fuzzer should not read whatever files lie around.
    std::string text(reinterpret_cast<const char*>(data), size);
    // Each match has its '#' replaced, so the next search from the same place moves past it. For
    // example, "#include#include" is found at 0 and then at 8.
    for (size_t at = text.find("#include"); at != std::string::npos; at = text.find("#include", at)) {
        text[at] = '_';
    }
    manager->RunText(text.c_str());
    return 0;
}
