#pragma once
// Script tokens and the lists that hold them. A token is a QuibClass record in a token
// layer; a compiled ".Quib" file stores one layer. Script variables are StructNodes.
#include <cstdint>

#include "script/data_class.h"

// What a token is; the kinds are stored in ".Quib" files.
enum TokenKind : int32_t {
    kTokenEmpty = -1,  // left by a directive
    kTokenString = 0,
    kTokenInt = 1,
    kTokenFloat = 2,
    kTokenBool = 3,
    kTokenKeyword = 5,
    kTokenIdentifier = 6,
    kTokenOperator = 7,
    kTokenSeparator = 8,
};

// Operator codes of operator tokens (kind 7); ',' and ':' have -1.
enum ScriptOperatorCode : int32_t {
    kTokIncrement = 1,
    kTokDecrement = 2,
    kTokMultiply = 3,
    kTokDivide = 4,
    kTokPlus = 5,
    kTokMinus = 6,
    kTokNot = 7,
    kTokPower = 8,
    kTokLessEqual = 9,
    kTokGreaterEqual = 10,
    kTokLess = 11,
    kTokGreater = 12,
    kTokEqual = 13,
    kTokNotEqual = 14,
    kTokAnd = 15,
    kTokOr = 16,
    kTokXor = 17,
    kTokAssign = 18,
    kTokOpenBracket = 19,
    kTokCloseBracket = 20,
    kTokOpenParen = 21,
    kTokCloseParen = 22,
    kTokOpenBrace = 23,
    kTokCloseBrace = 24,
    kTokDot = 25,
};

// Keyword codes of keyword tokens (kind 5); "true" and "false" make boolean tokens.
enum ScriptKeywordCode : int32_t {
    kKeywordNone = 0,
    kKeywordFor = 1,
    kKeywordWhile = 2,
    kKeywordIf = 3,
    kKeywordElse = 4,
    kKeywordElif = 5,
    kKeywordReturn = 6,
    kKeywordTrue = 7,
    kKeywordFalse = 8,
    kKeywordInt = 9,
    kKeywordString = 10,
    kKeywordFloat = 11,
    kKeywordBool = 12,
    kKeywordStruct = 14,
};

// The preprocessor's directives, as LookupDirective numbers them.
enum ScriptDirectiveCode : int32_t {
    kDirectiveUnknown = -1,
    kDirectiveInclude = 0,
    kDirectiveDefine = 1,
    kDirectiveIfdef = 2,
    kDirectiveIfndef = 3,
    kDirectiveEndif = 4,
    kDirectiveCount = 5,
};

class QuibClass {
public:
    QuibClass() = default;
    QuibClass(const QuibClass&) = delete;
    QuibClass& operator=(const QuibClass&) = delete;

    // Value, code and kind through the current GFS archive. False when a load failed.
    bool Serialize();
    // The value is a string equal to text and, unless kind is -1, the token has that kind.
    bool TokenIs(const char* text, int kind = -1) const;

    QuibClass* next = nullptr;
    QuibClass* previous = nullptr;
    DataClass value;
    int32_t code = -1;
    int32_t kind = -1;
};

// A token list. A plain record: the Script Manager keeps its root layer, callers keep
// local layers anywhere and clear them when they give them up.
struct ScriptLayer {
    QuibClass* first = nullptr;
    QuibClass* last = nullptr;
    uint32_t count = 0;
};

// Layer primitives that work on any layer.
void AppendToken(ScriptLayer* layer, QuibClass* token);
void UnlinkToken(ScriptLayer* layer, QuibClass* token);
void DeleteLayerTokens(ScriptLayer* layer);
// Moves every token of from to the end of to; from is left empty.
void MoveLayerTokens(ScriptLayer* from, ScriptLayer* to);

// A script variable.
struct StructNode {
    StructNode* next = nullptr;
    StructNode* firstMember = nullptr;
    StructNode* parent = nullptr;
    char name[32] = {};
    DataClass value;
};

void DeleteVariableList(StructNode* first);
