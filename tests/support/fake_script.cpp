/*
 * Turns a list of words into a singly linked chain of tokens and installs itself as the script
 * hooks for as long as it lives. Each hook answers from the token flags set here.
 * RunFirstStatement records its source with a "file:" or "text:" prefix, hands the node the first
 * token and keeps what Command returns.
 */
#include "tests/support/fake_script.h"

#include <cstdlib>

#include "foundation/node_class.h"

FakeScript::FakeScript(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        QuibClass* token = new QuibClass;
        token->text = word;
        if (word == "(") {
            token->isOperator = true;
            token->operatorCode = 21;
        } else if (word == ")") {
            token->isOperator = true;
            token->operatorCode = 22;
        } else if (word == ",") {
            token->isOperator = true;
            token->operatorCode = 20;
        } else {
            // A word starting with a digit or '-' is marked numeric, so "-" or "3x" count too;
            // GetInt then gives atoi's leading value, 0 for "-" and 3 for "3x".
            token->isNumber = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-');
        }
        if (!tokens.empty()) {
            tokens.back()->next = token;
        }
        tokens.push_back(token);
    }
    SetScriptHooks(this);
}

FakeScript::~FakeScript()
{
    SetScriptHooks(nullptr);
    for (QuibClass* token : tokens) {
        delete token;
    }
}

bool FakeScript::TokenIs(QuibClass* token, const char* text)
{
    return token != nullptr && text != nullptr && token->text == text;
}

QuibClass* FakeScript::NextToken(QuibClass* after, bool)
{
    // A null token asks for the first, so a walk starts from nullptr and ends at the last token's
    // null next; the block flag is ignored.
    return after == nullptr ? First() : after->next;
}

int32_t FakeScript::GetInt(QuibClass* token)
{
    return token != nullptr && token->isNumber ? std::atoi(token->text.c_str()) : 0;
}

float FakeScript::GetFloat(QuibClass* token)
{
    return token != nullptr && token->isNumber ? std::strtof(token->text.c_str(), nullptr) : 0.0f;
}

const char* FakeScript::GetString(QuibClass* token)
{
    return token != nullptr && !token->isOperator && !token->isNumber ? token->text.c_str() : nullptr;
}

bool FakeScript::IsOperator(QuibClass* token, int32_t code)
{
    return token != nullptr && token->isOperator && token->operatorCode == code;
}

void FakeScript::RunFirstStatement(NodeClass* node, const char* source, bool isFile)
{
    ranSources.push_back(std::string(isFile ? "file:" : "text:") + source);
    lastCommandResult = node->Command(NextToken(nullptr, false));
}
