#pragma once
// A stand-in for the script layer: a flat list of tokens served through ScriptHooks.
#include <string>
#include <vector>

#include "foundation/script_hooks.h"

class QuibClass {
public:
    std::string text;
    bool isOperator = false;
    int32_t operatorCode = -1;
    bool isNumber = false;
    QuibClass* next = nullptr;
};

class FakeScript : public ScriptHooks {
public:
    // Words are identifiers or numbers; "(", ")" and "," are operators (21, 22, 20).
    explicit FakeScript(const std::vector<std::string>& words);
    ~FakeScript() override;
    QuibClass* First() { return tokens.empty() ? nullptr : tokens.front(); }

    bool TokenIs(QuibClass* token, const char* text) override;
    QuibClass* NextToken(QuibClass* after, bool runBlocks) override;
    int32_t GetInt(QuibClass* token) override;
    float GetFloat(QuibClass* token) override;
    const char* GetString(QuibClass* token) override;
    bool IsOperator(QuibClass* token, int32_t code) override;
    void RunFirstStatement(NodeClass* node, const char* source, bool isFile) override;

    std::vector<QuibClass*> tokens;
    std::vector<std::string> ranSources;
    QuibClass* lastCommandResult = nullptr;
};
