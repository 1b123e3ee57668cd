// The script loader, the tokenizer and the preprocessor.
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/win32/files.h"
#include "script/script_manager.h"
#include "script/source_stamp.h"

// Turns script files into tokens in the current layer. OpenScript reads a file, records its raw
// bytes in the recording list when one is active, strips comments and pushes the result on the
// include stack, where Compile reads it. Compile calls ScanToken over and over; each call fills
// the shared scratch with one token's text and kind, and AppendScannedToken turns a finished
// scratch into a token. Directives are handled inside scanning: #include compiles another file
// into the same layer at that point, #define adds to a binary tree of defines keyed by the name's
// byte sum, and every identifier scanned afterwards is replaced through that tree. A null return
// from ScanToken ends the text.
int ScriptClassOf(unsigned char c)
{
    if (c == 9 || c == 13 || c == 32) {
        return kCharBlank;
    }
    // Control bytes other than tab and carriage return, and the bytes 127 and 255, end a scan just
    // as the text's zero does.
    if (c < 32 || c == 127 || c == 255) {
        return kCharEnd;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
        return kCharLetter;
    }
    if (c >= '0' && c <= '9') {
        return kCharDigit;
    }
    return kCharPunct;
}

namespace {

int ClassAt(const char* p)
{
    return ScriptClassOf(static_cast<unsigned char>(*p));
}

// Drops comments and turns line ends into ';', on the raw bytes (quotes do not protect).
void StripComments(const char* in, size_t size, char* out)
{
    size_t o = 0;
    size_t i = 0;
    while (i < size && in[i] != '\0') {
        // The newline after a line comment is kept as ';', so the statement break survives the
        // comment.
        if (in[i] == '/' && i + 1 < size && in[i + 1] == '/') {
            while (i < size && in[i] != '\0' && in[i] != '\n') {
                ++i;
            }
            // A line comment that runs to the end of the input ends the output.
            if (i >= size || in[i] != '\n') {
                break;
            }
            out[o++] = ';';
            ++i;
        } else if (in[i] == '/' && i + 1 < size && in[i + 1] == '*') {
            i += 2;
            while (i < size && in[i] != '\0' && !(in[i] == '*' && i + 1 < size && in[i + 1] == '/')) {
                ++i;
            }
            // An unterminated block comment drops the rest of the text; line ends inside a block
            // comment produce no ';'.
            if (i + 1 >= size || in[i] == '\0') {
                break;
            }
            i += 2;
        } else {
            out[o++] = in[i] == '\n' ? ';' : in[i];
            ++i;
        }
    }
    // The output is never longer than the bytes read, so a buffer of size + 1 bytes holds it with
    // its terminator.
    out[o] = '\0';
}

int32_t NameKey(const char* name)
{
    // Names with the same bytes in any order share a key: "ab" and "ba" both give 97 + 98 = 195,
    // so FindDefine also compares the text.
    return SignedByteSum(name, static_cast<uint32_t>(std::strlen(name)));
}

char* CopyOf(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

}  // namespace

bool ScriptManager::OpenScript(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        return false;
    }
    if (includeDepth >= kMaxIncludes) {
        LogWarningLine("Script include stack full");
        return false;
    }
    // A file that is already open is refused, which stops a script from including itself or a file
    // that includes it back.
    for (int i = 0; i < includeDepth; ++i) {
        if (std::strcmp(includes[i].name, fileName) == 0) {
            LogWarningLine("Script already open : %s", fileName);
            return false;
        }
    }
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) {
        LogWarningLine("failed to open script : %s", fileName);
        return false;
    }
    // Only a regular file is a script: a directory or a device has no size to read.
    uint64_t size = 0;
    if (!PlatformRegularFileSize(file, &size)) {
        std::fclose(file);
        LogWarningLine("failed to open script : %s", fileName);
        return false;
    }
    if (size > kMaxScriptFileBytes) {
        std::fclose(file);
        LogWarningLine("Script %s is larger than the script limit, not read", fileName);
        return false;
    }
    // The size is at most kMaxScriptFileBytes here, so adding 2 cannot overflow 32 bits.
    const uint32_t bufferBytes = static_cast<uint32_t>(size) + 2;
    char* raw = static_cast<char*>(MemAlloc(bufferBytes, "Read buffer", kTrackLineBuffer));
    char* text = static_cast<char*>(MemAllocRaw(bufferBytes, "Script buffer", kTrackLineBuffer));
    if (raw == nullptr || text == nullptr) {
        MemFree(raw);
        MemFree(text);
        std::fclose(file);
        LogWarningLine("Script %s does not fit in memory, not read", fileName);
        return false;
    }
    // Fewer bytes than the size may be read; only the bytes actually read are stamped and
    // stripped.
    const size_t got = std::fread(raw, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    // A compiled file records the bytes its tokens came from, includes too.
    if (recording != nullptr) {
        // The stamp is taken of the raw bytes before comments are stripped.
        AddSource(recording, fileName, StampOfBytes(raw, got));
    }
    StripComments(raw, got, text);
    MemFree(raw);

    // The newest text sits at includeDepth - 1, which is where CompileText reads it; CloseScript
    // pops in reverse order.
    IncludeEntry& entry = includes[includeDepth];
    entry.text = text;
    StrCopyN(entry.name, fileName, sizeof entry.name);
    ++includeDepth;
    return true;
}

bool ScriptManager::CloseScript()
{
    if (includeDepth <= 0) {
        return false;
    }
    --includeDepth;
    MemFree(includes[includeDepth].text);
    includes[includeDepth].text = nullptr;
    includes[includeDepth].name[0] = '\0';
    return true;
}

// --- Scanner primitives ---------------------------------------------------------------

void ScriptManager::AppendChar(char c)
{
    scratch.finished = false;
    // The text is cut at 511 characters: the extra characters are still consumed but dropped, and
    // the warning is given once per token because ScanToken clears cut.
    if (scratch.length >= kTokenTextSize - 1) {
        if (!scratch.cut) {
            LogWarningLine("Script : token longer than %d characters cut", kTokenTextSize - 1);
        }
        scratch.cut = true;
        return;
    }
    scratch.text[scratch.length++] = c;
    scratch.text[scratch.length] = '\0';
}

const char* ScriptManager::AppendCharAt(const char* p)
{
    AppendChar(*p);
    return p + 1;
}

void ScriptManager::FinishToken()
{
    scratch.text[scratch.length] = '\0';
    scratch.finished = true;
}

const char* ScriptManager::ReadUntilChar(const char* p, char stop)
{
    // The stop character is not consumed; the caller steps past it.
    while (*p != stop && ClassAt(p) != kCharEnd) {
        p = AppendCharAt(p);
    }
    if (*p != stop) {
        Error("Unexpected end of token : %s", scratch.text);
    }
    return p;
}

const char* ScriptManager::ReadWhileClass(const char* p, int charClass)
{
    while (ClassAt(p) == charClass) {
        p = AppendCharAt(p);
    }
    return p;
}

const char* ScriptManager::ReadWhileEitherClass(const char* p, int class1, int class2)
{
    while (ClassAt(p) == class1 || ClassAt(p) == class2) {
        p = AppendCharAt(p);
    }
    return p;
}

bool ScriptManager::TokenTextIs(const char* text) const
{
    return std::strcmp(scratch.text, text) == 0;
}

// --- Scanning -------------------------------------------------------------------------

const char* ScriptManager::ScanToken(const char* p)
{
    if (p == nullptr) {
        return nullptr;
    }
    // Every scan starts from an empty scratch; each branch below sets finished itself.
    scratch.scanKind = kScanNothing;
    scratch.operatorCode = -1;
    scratch.length = 0;
    scratch.text[0] = '\0';
    scratch.cut = false;
    while (ClassAt(p) == kCharBlank) {
        ++p;
    }
    switch (ClassAt(p)) {
    case kCharEnd:
        return nullptr;
    case kCharLetter:
        p = ReadWhileEitherClass(p, kCharLetter, kCharDigit);
        FinishToken();
        // Defines are applied before the keyword lookup, and the result keeps the identifier kind:
        // after "#define SIZE 10", SIZE gives an identifier token whose text is "10", not an int.
        ApplyDefine(scratch.text);
        scratch.scanKind = kScanIdentifier;
        return p;
    case kCharDigit:
        return ScanNumber(p);
    default:
        break;
    }
    scratch.scanKind = kScanPunct;
    const char c = *p;
    if (c == '"' || c == '\'') {
        scratch.scanKind = kScanString;
        scratch.finished = false;
        p = ReadUntilChar(p + 1, c);
        FinishToken();
        // The quotes are not part of the text, and there are no escapes: only the opening quote
        // character ends the string, so "it's" keeps its apostrophe.
        return *p == c ? p + 1 : p;  // an unterminated string ends the text at its end
    }
    if (c == '#') {
        return ScanDirective(p);
    }
    // A sign followed directly by a digit becomes part of the number, so "x-1" scans as x and the
    // int -1, while "x - 1" gives three tokens.
    if ((c == '+' || c == '-') && ClassAt(p + 1) == kCharDigit) {
        AppendChar(c);
        return ScanNumber(p + 1);
    }
    if (c == ',' || c == ':' || c == ';') {
        AppendChar(c);
        FinishToken();
        // These three characters carry no operator code; AppendScannedToken turns ';' into a
        // separator.
        scratch.operatorCode = -1;
        return p + 1;
    }
    return ScanOperator(p);
}

const char* ScriptManager::ScanNumber(const char* p)
{
    p = ReadWhileClass(p, kCharDigit);
    // A number without '.' is an int: "1e3" scans as the int 1 followed by the identifier e3,
    // while "1.5e3" is a single float.
    if (*p != '.') {
        FinishToken();
        scratch.scanKind = kScanInt;
        return p;
    }
    p = AppendCharAt(p);
    scratch.scanKind = kScanFloat;
    if (ClassAt(p) != kCharDigit) {
        Error("Syntax : unfinished float");
        return p;  // no token; scanning goes on after the '.'
    }
    p = ReadWhileClass(p, kCharDigit);
    if (*p == 'D' || *p == 'E' || *p == 'd' || *p == 'e') {
        p = AppendCharAt(p);
        if (*p == '+' || *p == '-') {
            p = AppendCharAt(p);
            p = ReadWhileClass(p, kCharDigit);
        } else if (ClassAt(p) == kCharDigit) {
            p = ReadWhileClass(p, kCharDigit);
        } else {
            Error("Syntax : float missing exponent");
            return p;  // no token; scanning goes on after the exponent letter
        }
    }
    FinishToken();
    return p;
}

const char* ScriptManager::ScanOperator(const char* p)
{
    struct Pair {
        char first;
        char second;
        int code;
    };
    static const Pair kPairs[] = {{'+', '+', kTokIncrement},    {'-', '-', kTokDecrement}, {'<', '=', kTokLessEqual},
                                  {'>', '=', kTokGreaterEqual}, {'=', '=', kTokEqual},     {'!', '=', kTokNotEqual},
                                  {'!', '|', kTokXor}};
    // Pairs are tried before single characters, so "==" is one token and not two '='; reading p[1]
    // stays inside the text because p[0] is not its terminator.
    for (const Pair& pair : kPairs) {
        if (p[0] == pair.first && p[1] == pair.second) {
            AppendChar(p[0]);
            AppendChar(p[1]);
            FinishToken();
            scratch.operatorCode = pair.code;
            return p + 2;
        }
    }
    static const char kSingles[] = "*/+-!^<>&|=[](){}.";
    static const int kSingleCodes[] = {kTokMultiply,  kTokDivide,      kTokPlus,         kTokMinus,     kTokNot,
                                       kTokPower,     kTokLess,        kTokGreater,      kTokAnd,       kTokOr,
                                       kTokAssign,    kTokOpenBracket, kTokCloseBracket, kTokOpenParen, kTokCloseParen,
                                       kTokOpenBrace, kTokCloseBrace,  kTokDot};
    const char* found = std::strchr(kSingles, *p);
    // strchr also finds the string's terminator, so a zero byte is excluded; the position in
    // kSingles indexes kSingleCodes, and both hold 18 entries in the same order.
    if (found != nullptr && *p != '\0') {
        AppendChar(*p);
        FinishToken();
        scratch.operatorCode = kSingleCodes[found - kSingles];
        return p + 1;
    }
    // A character that no rule takes ($ % ? @ \ ` ~ and bytes above 127) is passed over.
    LogWarningLine("Script : unexpected character %d ignored", static_cast<unsigned char>(*p));
    // Nothing is appended for the byte, and scanning resumes at the next one.
    scratch.finished = false;
    return p + 1;
}

const char* ScriptManager::SkipRegion(const char* p, const char* errorText)
{
    for (;;) {
        // Every '#' up to the next "endif" is passed over, including one inside a string, so an
        // #ifdef nested in a skipped region is not counted and the first #endif closes the outer
        // one.
        p = std::strchr(p, '#');
        if (p == nullptr) {
            Error(errorText);
            // A null return ends the whole compile of this text.
            return nullptr;
        }
        ++p;
        scratch.length = 0;
        scratch.text[0] = '\0';
        p = ReadWhileClass(p, kCharLetter);
        FinishToken();
        if (TokenTextIs("endif")) {
            return p;
        }
    }
}

const char* ScriptManager::ScanDirective(const char* p)
{
    // A directive's operand may be another directive ("#define #define ..."); each one
    // scans inside the last, so the chain is bounded here rather than by the stack.
    if (directiveDepth >= kMaxDirectiveDepth) {
        LogWarningLine("Script : directives nested more than %d deep, rest of the text dropped", kMaxDirectiveDepth);
        scratch.scanKind = kScanDirective;
        scratch.finished = false;
        return nullptr;
    }
    ++directiveDepth;
    const char* const after = ScanDirectiveBody(p);
    --directiveDepth;
    return after;
}

const char* ScriptManager::ScanDirectiveBody(const char* p)
{
    scratch.scanKind = kScanDirective;
    // The '#' is skipped; the directive name may contain digits after its first letter.
    p = ReadWhileEitherClass(p + 1, kCharLetter, kCharDigit);
    FinishToken();
    switch (LookupDirective(scratch.text)) {
    case kDirectiveInclude: {
        p = ScanToken(p);
        if (scratch.scanKind != kScanString) {
            Error("Syntax : include failure");
            return p;
        }
        char name[kTokenTextSize];
        // The name is copied because compiling the include overwrites the scratch; the included
        // file's tokens are added to the current layer at this point.
        StrCopyN(name, scratch.text, sizeof name);
        LoadScript(name, true);
        return p;
    }
    case kDirectiveDefine: {
        p = ScanToken(p);
        if (p == nullptr) {
            return nullptr;
        }
        char name[kTokenTextSize];
        StrCopyN(name, scratch.text, sizeof name);
        p = ScanToken(p);
        // The name was scanned through ScanToken, so an existing define applies to it as well:
        // after "#define A C", "#define A B" defines C.
        AddDefine(name, scratch.text);
        return p;
    }
    case kDirectiveIfdef:
    case kDirectiveIfndef: {
        // The scratch still holds the directive's name here, so looking it up again tells the two
        // directives apart.
        const bool wantDefined = LookupDirective(scratch.text) == kDirectiveIfdef;
        const char* errorText = wantDefined ? "#ifdef missing #endif" : "#ifndef missing #endif";
        p = ScanToken(p);
        if (p == nullptr) {
            return nullptr;
        }
        // The tested name is also define-substituted by the scan: with X defined as Y, "#ifdef X"
        // checks whether Y is defined.
        const bool defined = FindDefine(scratch.text) != nullptr;
        // When the condition holds, scanning goes on, and the later #endif reaches the
        // kDirectiveEndif case, which does nothing.
        return defined == wantDefined ? p : SkipRegion(p, errorText);
    }
    case kDirectiveEndif:
        return p;
    default:
        // After an unknown directive, scanning resumes right after its name.
        Error("Syntax : Pragma");
        scratch.scanKind = kScanDirective;
        return p;
    }
}

// --- Keywords and defines -------------------------------------------------------------

int ScriptManager::LookupKeyword(const char* word)
{
    static const struct {
        const char* word;
        int code;
    } kKeywords[] = {{"for", kKeywordFor},       {"while", kKeywordWhile}, {"if", kKeywordIf},
                     {"else", kKeywordElse},     {"elif", kKeywordElif},   {"return", kKeywordReturn},
                     {"true", kKeywordTrue},     {"false", kKeywordFalse}, {"int", kKeywordInt},
                     {"string", kKeywordString}, {"float", kKeywordFloat}, {"bool", kKeywordBool},
                     {"struct", kKeywordStruct}};
    if (word == nullptr) {
        return kKeywordNone;
    }
    for (const auto& keyword : kKeywords) {
        if (std::strcmp(keyword.word, word) == 0) {
            return keyword.code;
        }
    }
    return kKeywordNone;
}

int ScriptManager::LookupDirective(const char* word)
{
    // In the order of the directive codes.
    static const char* const kDirectives[kDirectiveCount] = {"include", "define", "ifdef", "ifndef", "endif"};
    if (word == nullptr) {
        return kDirectiveUnknown;
    }
    // The index returned is the directive code, which is why the table follows the order of the
    // codes.
    for (int i = 0; i < kDirectiveCount; ++i) {
        if (std::strcmp(kDirectives[i], word) == 0) {
            return i;
        }
    }
    return kDirectiveUnknown;
}

ScriptDefine* ScriptManager::AddDefine(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        return nullptr;
    }
    char* nameCopy = CopyOf(name);
    char* valueCopy = CopyOf(value);
    ScriptDefine* node = nameCopy != nullptr && valueCopy != nullptr
                             ? new (std::nothrow) ScriptDefine{nameCopy, NameKey(name), valueCopy, nullptr, nullptr}
                             : nullptr;
    if (node == nullptr) {
        delete[] nameCopy;
        delete[] valueCopy;
        LogWarningLine("Script : no memory for the define %s", name);
        return nullptr;
    }
    ScriptDefine** link = &defines;
    while (*link != nullptr) {
        // The tree is not balanced; a new define with an equal key goes right, so a search reaches
        // the older node first.
        link = (*link)->key <= node->key ? &(*link)->right : &(*link)->left;
    }
    *link = node;
    return node;
}

ScriptDefine* ScriptManager::FindDefine(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    const int32_t key = NameKey(name);
    ScriptDefine* node = defines;
    while (node != nullptr) {
        if (node->key == key && std::strcmp(node->name, name) == 0) {
            return node;
        }
        // Equal keys were inserted to the right; a smaller key lies left.
        node = key < node->key ? node->left : node->right;
    }
    return nullptr;
}

void ScriptManager::ApplyDefine(char* text)
{
    // The replacement is copied once and not scanned again, so a replacement that is itself a
    // defined name is not expanded further.
    ScriptDefine* define = FindDefine(text);
    if (define == nullptr) {
        return;
    }
    StrCopyN(text, define->replacement, kTokenTextSize);
    // The length is reset so the scratch agrees with the replaced text.
    scratch.length = static_cast<int32_t>(std::strlen(text));
}

// --- Compile --------------------------------------------------------------------------

bool ScriptManager::AppendScannedToken()
{
    QuibClass* token = NewToken();
    if (token == nullptr) {
        return false;
    }
    switch (scratch.scanKind) {
    case kScanPunct:
        // Only ';' becomes a separator; ',' and ':' become operators with code -1.
        token->kind = TokenTextIs(";") ? kTokenSeparator : kTokenOperator;
        token->code = scratch.operatorCode;
        token->value.SetString(scratch.text, false);
        break;
    case kScanString:
        token->kind = kTokenString;
        token->code = 0;
        token->value.SetString(scratch.text, false);
        break;
    case kScanInt:
        token->kind = kTokenInt;
        token->code = 0;
        token->value.SetInt(TextToInt32(scratch.text));
        break;
    case kScanFloat:
        token->kind = kTokenFloat;
        token->code = 0;
        token->value.SetFloat(TextToFloat32(scratch.text));
        break;
    case kScanIdentifier: {
        const int code = LookupKeyword(scratch.text);
        if (code == kKeywordNone) {
            token->kind = kTokenIdentifier;
            token->code = 0;
            token->value.SetString(scratch.text, false);
        } else if (code == kKeywordTrue || code == kKeywordFalse) {
            token->kind = kTokenBool;
            token->code = code;
            // true and false become bool tokens that keep their keyword code.
            token->value.SetBool(code == kKeywordTrue);
        } else {
            token->kind = kTokenKeyword;
            token->code = code;
            token->value.SetString(scratch.text, false);
        }
        break;
    }
    default:  // left by a directive
        break;
    }
    return true;
}

void ScriptManager::Compile(const char* text)
{
    if (text == nullptr) {
        return;
    }
    const char* p = ScanToken(text);
    while (p != nullptr) {
        // A scan that left the token unfinished, such as an ignored character or a malformed
        // number, adds no token.
        if (scratch.finished && !AppendScannedToken()) {
            Error("Script tokens do not fit in memory");
            break;
        }
        p = ScanToken(p);
    }
    // This pass runs over the whole current layer, not only over the tokens this text added.
    RemoveDoubleSeparators();
}
