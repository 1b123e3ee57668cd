/*
 * A script value holding an int, float, bool or owned string, plus an int key: the int itself, a
 * float truncated, a signed byte sum for strings, zero for bools. A value can be bound to a host
 * variable. Binding copies the variable's current contents, and the first read or operation
 * afterwards copies them again through Resolve and drops the binding. Operate chooses a handler by
 * the left operand's type and replaces this value with the result, whose type may differ.
 * Serialize saves or loads a fixed header of type, length, key and four value bytes, with the
 * string bytes after it.
 */
#include "script/data_class.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "archive/gfs.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/scalar_math.h"
#include "foundation/strings.h"
#include "script/quib.h"

// The four relational tokens get their operator codes; any other token code is returned unchanged
// and used as an operator code.
int OperateCodeForToken(int tokenOperatorCode)
{
    switch (tokenOperatorCode) {
    case kTokLessEqual:
        return kOpLessEqual;
    case kTokGreaterEqual:
        return kOpGreaterEqual;
    case kTokLess:
        return kOpLess;
    case kTokGreater:
        return kOpGreater;
    default:
        return tokenOperatorCode;
    }
}

// The range checks come before the cast, because casting an out-of-range double to int is
// undefined. NaN gives 0, and in-range values truncate, so 3.9 gives 3 and -3.9 gives -3.
int32_t FloatToInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);  // truncates toward zero
}

// Values past the float range become a signed infinity rather than an undefined narrowing, so 1e39
// gives +inf; NaN passes through.
float DoubleToFloat32(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// strtoll reads base 10 with optional leading whitespace and sign and stops at the first
// non-digit, so "12ab" gives 12 and "abc" gives 0. Results beyond int32 are clamped.
int32_t TextToInt32(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    errno = 0;
    const long long parsed = std::strtoll(text, nullptr, 10);
    if (parsed > INT32_MAX) {
        return INT32_MAX;
    }
    if (parsed < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(parsed);
}

// strtod may return a value past float range, such as "1e40"; DoubleToFloat32 turns that into
// infinity.
float TextToFloat32(const char* text)
{
    return text == nullptr ? 0.0f : DoubleToFloat32(std::strtod(text, nullptr));
}

// Each byte counts as a signed char: "Ab" sums to 65 + 98 = 163, and a byte of 200 counts as -56.
// String comparisons compare these sums.
int32_t SignedByteSum(const char* text, uint32_t length)
{
    uint32_t sum = 0;  // unsigned: a long text wraps instead of overflowing
    for (uint32_t i = 0; i < length; ++i) {
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
    }
    return static_cast<int32_t>(sum);
}

namespace {

// A division by zero gives 0 rather than an infinity that later conversions would trip on.
float SafeQuotient(float a, float b)
{
    return b == 0.0f ? 0.0f : a / b;
}

// Operator codes 0 to 18 index the spellings; anything else, and code 0, prints "?".
const char* OperatorSpelling(int code)
{
    static const char* const kSpellings[] = {"?", "++", "--", "*",  "/",  "+", "-", "!",  "^", "<",
                                             ">", "<=", ">=", "==", "!=", "&", "|", "!|", "="};
    return code >= 0 && code <= 18 ? kSpellings[code] : "?";
}

void InvalidOperation(const char* typeName, int code)
{
    LogErrorLine("Invalid operation for %s - %s", typeName, OperatorSpelling(code));
}

// IsComparison gates the calls, so the default branch is only reached by the not-equal code.
bool Compare(int code, double left, double right)
{
    switch (code) {
    case kOpLess:
        return left < right;
    case kOpGreater:
        return left > right;
    case kOpLessEqual:
        return left <= right;
    case kOpGreaterEqual:
        return left >= right;
    case kOpEqual:
        return left == right;
    default:
        return left != right;
    }
}

// This relies on the comparison codes being contiguous from kOpLess to kOpNotEqual.
bool IsComparison(int code)
{
    return code >= kOpLess && code <= kOpNotEqual;
}

// Exactly length bytes are copied, so zero bytes inside the text are kept. A failed allocation
// returns null, and AdoptText then leaves the value empty.
char* CopyText(const char* text, uint32_t length)
{
    char* copy = static_cast<char*>(MemAllocRaw(length + 1, "DataClass - string", kTrackLineBuffer));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

DataClass::DataClass() : type(kDataNone), boundVariable(nullptr), bound(0), length(0), key(0), boundCapacity(0)
{
    value.text = nullptr;
}

DataClass::~DataClass()
{
    Clear();
}

// The text is freed only for strings, because for other types the union's bytes are an int, float
// or bool, not a pointer.
void DataClass::FreeText()
{
    if (type == kDataString) {
        MemFree(value.text);
    }
    value.text = nullptr;
}

void DataClass::ForgetBinding()
{
    boundVariable = nullptr;
    bound = 0;
    boundCapacity = 0;
}

// Every setter calls this first, so an old string is freed and any binding is dropped before the
// new value is stored.
void DataClass::Clear()
{
    FreeText();
    ForgetBinding();
    type = kDataNone;
    length = 0;
    key = 0;
}

void DataClass::SetInt(int32_t newValue)
{
    Clear();
    type = kDataInt;
    value.i = newValue;
    key = newValue;
}

// The key truncates, so 2.7 gives 2.
void DataClass::SetFloat(float newValue)
{
    Clear();
    type = kDataFloat;
    value.f = newValue;
    key = FloatToInt32(newValue);
}

// The whole union is zeroed first, so only the first byte carries the bool; the key stays 0 from
// Clear.
void DataClass::SetBool(bool newValue)
{
    Clear();
    type = kDataBool;
    value.i = 0;
    value.b = newValue ? 1 : 0;
}

// From here the value owns text, and FreeText releases it with MemFree. A null text leaves the
// value empty with type none.
void DataClass::AdoptText(char* text, uint32_t textLength)
{
    Clear();
    if (text == nullptr) {
        return;
    }
    type = kDataString;
    value.text = text;
    length = textLength;
    key = SignedByteSum(text, textLength);
}

// With adopt set, the caller's pointer is taken over as it is, despite its const.
void DataClass::SetString(const char* text, bool adopt)
{
    if (text == nullptr) {
        Clear();
        return;
    }
    const uint32_t textLength = static_cast<uint32_t>(std::strlen(text));
    if (adopt) {
        AdoptText(const_cast<char*>(text), textLength);
        return;
    }
    // Copy before clearing: the text may be this value's own.
    AdoptText(CopyText(text, textLength), textLength);
}

// The host variable is read again and the binding ends, so a change the host makes after the first
// read is not seen.
void DataClass::Resolve()
{
    if (bound == 0 || boundVariable == nullptr) {
        return;
    }
    Unbind();
}

// The binding fields are set after SetInt, because SetInt clears the binding through Clear. A null
// variable changes nothing.
void DataClass::BindInt(int32_t* variable)
{
    if (variable == nullptr) {
        return;
    }
    SetInt(*variable);
    boundVariable = variable;
    bound = 1;
}

void DataClass::BindFloat(float* variable)
{
    if (variable == nullptr) {
        return;
    }
    SetFloat(*variable);
    boundVariable = variable;
    bound = 1;
}

void DataClass::BindBool(uint8_t* variable)
{
    if (variable == nullptr) {
        return;
    }
    SetBool(*variable != 0);
    boundVariable = variable;
    bound = 1;
}

// The text is copied at bind time; capacity is kept only as WriteBack's limit when it copies the
// text back into the host buffer.
void DataClass::BindString(char** variable, uint32_t capacity)
{
    if (variable == nullptr) {
        return;
    }
    SetString(*variable, false);
    boundVariable = variable;
    bound = 1;
    boundCapacity = capacity;
}

// The type chosen at bind time decides how the variable's bytes are read back. The Set call
// already forgets the binding, so the final ForgetBinding matters only for a none type.
void DataClass::Unbind()
{
    if (bound == 0 || boundVariable == nullptr) {
        ForgetBinding();
        return;
    }
    void* variable = boundVariable;
    switch (type) {
    case kDataInt:
        SetInt(*static_cast<int32_t*>(variable));
        break;
    case kDataFloat:
        SetFloat(*static_cast<float*>(variable));
        break;
    case kDataBool:
        SetBool(*static_cast<uint8_t*>(variable) != 0);
        break;
    case kDataString:
        SetString(*static_cast<char**>(variable), false);
        break;
    default:
        break;
    }
    ForgetBinding();
}

// This pushes the current value into the host variable; it has an effect only while the binding
// lasts, that is, before any Get or Operate resolves it.
void DataClass::WriteBack()
{
    if (bound == 0 || boundVariable == nullptr) {
        return;
    }
    switch (type) {
    case kDataInt:
        *static_cast<int32_t*>(boundVariable) = value.i;
        break;
    case kDataFloat:
        *static_cast<float*>(boundVariable) = value.f;
        break;
    case kDataBool:
        *static_cast<uint8_t*>(boundVariable) = value.b;
        break;
    case kDataString: {
        char* buffer = *static_cast<char**>(boundVariable);
        // A null host buffer or zero capacity writes nothing, and a capacity of 1 holds only the
        // terminator.
        if (buffer == nullptr || boundCapacity == 0) {
            break;
        }
        if (boundCapacity == 1) {
            buffer[0] = '\0';
        } else {
            // Capacity is clamped to fit the int32 length parameter.
            StrCopyN(buffer, value.text, static_cast<int32_t>(boundCapacity > INT32_MAX ? INT32_MAX : boundCapacity));
        }
        break;
    }
    default:
        break;
    }
}

// Floats truncate and clamp, strings are parsed as decimal, bools give 0 or 1, and none gives 0.
int32_t DataClass::GetInt()
{
    Resolve();
    switch (type) {
    case kDataInt:
        return value.i;
    case kDataFloat:
        return FloatToInt32(value.f);
    case kDataString:
        return TextToInt32(value.text);
    case kDataBool:
        return value.b != 0 ? 1 : 0;
    default:
        return 0;
    }
}

float DataClass::GetFloat()
{
    Resolve();
    switch (type) {
    case kDataInt:
        return static_cast<float>(value.i);
    case kDataFloat:
        return value.f;
    case kDataString:
        return TextToFloat32(value.text);
    case kDataBool:
        return value.b != 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// Only strings give text. Other types log and return null, and none returns null silently.
const char* DataClass::GetString()
{
    Resolve();
    switch (type) {
    case kDataString:
        return value.text;
    case kDataInt:
        LogErrorLine("Cannot cast int to string");
        return nullptr;
    case kDataFloat:
        LogErrorLine("Cannot cast float to string");
        return nullptr;
    case kDataBool:
        LogErrorLine("Cannot cast char to string");
        return nullptr;
    default:
        return nullptr;
    }
}

// NaN counts as false, because only zero is tested for directly.
bool DataClass::GetBool()
{
    Resolve();
    switch (type) {
    case kDataInt:
        return value.i != 0;
    case kDataFloat:
        return value.f != 0.0f && !std::isnan(value.f);
    case kDataBool:
        return value.b != 0;
    case kDataString:
        LogErrorLine("Cannot cast string to bool");
        return false;
    default:
        return false;
    }
}

// Codes above 2 need a right operand. Both sides are resolved first so bound values are read at
// this moment. A left of type none does nothing.
void DataClass::Operate(int code, DataClass* right)
{
    if (code > 2 && right == nullptr) {
        LogErrorLine("Missing R-Value");
        return;
    }
    Resolve();
    if (right != nullptr) {
        right->Resolve();
    }
    switch (type) {
    case kDataInt:
        OperateInt(code, right);
        break;
    case kDataFloat:
        OperateFloat(code, right);
        break;
    case kDataString:
        OperateString(code, right);
        break;
    case kDataBool:
        OperateBool(code, right);
        break;
    default:
        break;
    }
}

void DataClass::OperateInt(int code, DataClass* right)
{
    const int32_t left = value.i;
    if (IsComparison(code)) {
        // The comparison replaces the int with a bool. Both sides are widened to double, which
        // holds every int32 exactly.
        SetBool(Compare(code, left, right->GetInt()));
        return;
    }
    switch (code) {
    case kOpIncrement:
        SetInt(WrapAdd(left, 1));
        break;
    case kOpDecrement:
        SetInt(WrapSub(left, 1));
        break;
    case kOpMultiply:
        SetInt(WrapMul(left, right->GetInt()));
        break;
    // Division always gives a float: 7 / 2 gives 3.5, and a zero divisor gives 0.
    case kOpDivide:
        SetFloat(SafeQuotient(static_cast<float>(left), right->GetFloat()));
        break;
    case kOpAdd:
        // A right of type none leaves the left unchanged.
        if (right->type != kDataNone) {
            SetInt(WrapAdd(left, right->GetInt()));
        }
        break;
    case kOpSubtract:
        if (right->type != kDataNone) {
            SetInt(WrapSub(left, right->GetInt()));
        }
        break;
    case kOpNot:
        // Not ignores the left: the result is 1 when the right is none or zero, otherwise 0.
        SetInt(right->type == kDataNone || right->GetInt() == 0 ? 1 : 0);
        break;
    case kOpPower:
        // Power gives a float through double pow, so 2 ^ 0.5 gives 1.4142, and a result past float
        // range gives infinity.
        SetFloat(DoubleToFloat32(std::pow(static_cast<double>(left), static_cast<double>(right->GetFloat()))));
        break;
    case kOpAnd:
    case kOpOr:
    case kOpXor:
        InvalidOperation("Int", code);
        break;
    case kOpAssign:
        SetInt(right->GetInt());
        break;
    default:
        break;
    }
}

void DataClass::OperateFloat(int code, DataClass* right)
{
    const float left = value.f;
    if (IsComparison(code)) {
        SetBool(Compare(code, left, right->GetFloat()));
        return;
    }
    switch (code) {
    case kOpIncrement:
        SetFloat(left + 1.0f);
        break;
    case kOpDecrement:
        SetFloat(left - 1.0f);
        break;
    case kOpMultiply:
        SetFloat(left * right->GetFloat());
        break;
    case kOpDivide:
        SetFloat(SafeQuotient(left, right->GetFloat()));
        break;
    case kOpAdd:
        if (right->type != kDataNone) {
            SetFloat(left + right->GetFloat());
        }
        break;
    case kOpSubtract:
        if (right->type != kDataNone) {
            SetFloat(left - right->GetFloat());
        }
        break;
    case kOpNot:
        // As for ints, Not gives 1.0 only when the right is none or zero, whatever the left holds.
        SetFloat(right->type == kDataNone || right->GetFloat() == 0.0f ? 1.0f : 0.0f);
        break;
    case kOpPower:
        SetFloat(DoubleToFloat32(std::pow(static_cast<double>(left), static_cast<double>(right->GetFloat()))));
        break;
    case kOpAnd:
    case kOpOr:
    case kOpXor:
        InvalidOperation("Float", code);
        break;
    case kOpAssign:
        SetFloat(right->GetFloat());
        break;
    default:
        break;
    }
}

void DataClass::OperateString(int code, DataClass* right)
{
    if (IsComparison(code)) {
        // Strings compare their byte-sum keys, so "ab" == "ba" is true and ordering follows the
        // sums.
        SetBool(Compare(code, key, right->key));
        return;
    }
    switch (code) {
    case kOpAdd: {
        // A right that is not a string logs in GetString and leaves the left unchanged. Otherwise
        // right->length bytes are joined, so zero bytes inside are kept.
        const char* tail = right->GetString();
        if (tail == nullptr) {
            break;
        }
        const uint32_t tailLength = right->length;
        char* joined = static_cast<char*>(std::malloc(static_cast<size_t>(length) + tailLength + 1));
        if (joined == nullptr) {
            break;
        }
        std::memcpy(joined, value.text, length);
        std::memcpy(joined + length, tail, tailLength);
        joined[length + tailLength] = '\0';
        AdoptText(joined, length + tailLength);
        break;
    }
    // Xor ignores the left: the result is the bitwise complement of each byte of the right's text,
    // and a right that is not a string gives an empty string.
    case kOpXor: {
        const char* source = right->GetString();
        const uint32_t sourceLength = source != nullptr ? right->length : 0;
        char* flipped = static_cast<char*>(std::malloc(static_cast<size_t>(sourceLength) + 1));
        if (flipped == nullptr) {
            break;
        }
        for (uint32_t i = 0; i < sourceLength; ++i) {
            flipped[i] = static_cast<char>(~static_cast<uint8_t>(source[i]));
        }
        flipped[sourceLength] = '\0';
        AdoptText(flipped, sourceLength);
        break;
    }
    case kOpAssign: {
        const char* source = right->GetString();
        // Assigning from a value that is not a string empties this one.
        if (source == nullptr) {
            Clear();
            break;
        }
        AdoptText(CopyText(source, right->length), right->length);
        break;
    }
    case kOpIncrement:
    case kOpDecrement:
    case kOpMultiply:
    case kOpDivide:
    case kOpSubtract:
    case kOpNot:
    case kOpPower:
    case kOpAnd:
    case kOpOr:
        InvalidOperation("String", code);
        break;
    default:
        break;
    }
}

void DataClass::OperateBool(int code, DataClass* right)
{
    const bool left = value.b != 0;
    if (IsComparison(code)) {
        // Bools compare as 0 and 1, so true > false holds.
        SetBool(Compare(code, left ? 1 : 0, right->GetBool() ? 1 : 0));
        return;
    }
    switch (code) {
    case kOpNot:
        // Not reads only the right operand.
        SetBool(!right->GetBool());
        break;
    case kOpAnd:
        SetBool(left && right->GetBool());
        break;
    case kOpOr:
        SetBool(left || right->GetBool());
        break;
    case kOpXor:
        SetBool(left != right->GetBool());
        break;
    case kOpAssign:
        SetBool(right->GetBool());
        break;
    case kOpIncrement:
    case kOpDecrement:
    case kOpMultiply:
    case kOpDivide:
    case kOpAdd:
    case kOpSubtract:
    case kOpPower:
        InvalidOperation("Bool", code);
        break;
    default:
        break;
    }
}

// Saving and loading run the same header calls in the same order. On save, ints and floats are
// copied bytewise, a bool fills the first byte, and a string writes length + 1 bytes, its
// terminator included.
bool DataClass::Serialize()
{
    uint8_t storedType = type;
    uint32_t storedLength = length;
    int32_t storedKey = key;
    uint8_t storedValue[4] = {};
    const bool loading = GFS::IsLoading();
    if (!loading) {
        if (type == kDataInt || type == kDataFloat) {
            std::memcpy(storedValue, &value, 4);
        } else if (type == kDataBool) {
            storedValue[0] = value.b;
        }
    }
    GFS::Serialize(&storedType, 1, 0.0f);
    GFS::Serialize(&storedLength, 4, 0.0f);
    GFS::Serialize(&storedKey, 4, 0.0f);
    GFS::Serialize(storedValue, 4, 0.0f);
    if (!loading) {
        if (type == kDataString) {
            GFS::Serialize(value.text, length + 1, 0.0f);
        }
        return GFS::IsActive();
    }

    // The saved key is read but not used; each setter below derives the key again from the loaded
    // value.
    Clear();  // a loaded value is never bound
    if (!GFS::IsActive()) {
        return false;
    }
    switch (storedType) {
    case kDataNone:
        return true;
    case kDataInt: {
        int32_t i;
        std::memcpy(&i, storedValue, 4);
        SetInt(i);
        return true;
    }
    case kDataFloat: {
        float f;
        std::memcpy(&f, storedValue, 4);
        SetFloat(f);
        return true;
    }
    case kDataBool:
        SetBool(storedValue[0] != 0);
        return true;
    case kDataString:
        break;
    // Any unknown type byte ends the archive through Destroy, so the caller sees false and loads
    // no more.
    default:
        LogWarningLine("GFS : Invalid script value type %d : data is invalid", storedType);
        GFS::Destroy(true);
        return false;
    }
    // The length comes from the file: it must fit in what is left of the archive's data.
    if (storedLength >= GFS::RemainingData()) {
        LogWarningLine("GFS : Script string of %u byte(s) runs past the archive data", storedLength);
        GFS::Destroy(true);
        return false;
    }
    char* text = static_cast<char*>(MemAllocRaw(storedLength + 1, "DataClass - string", kTrackLineBuffer));
    if (text == nullptr) {
        GFS::Destroy(true);
        return false;
    }
    // The saved terminator is read with the text, and the zero byte is then written again at the
    // stored length.
    GFS::Serialize(text, storedLength + 1, 0.0f);
    text[storedLength] = '\0';
    // The stored length holds, zero bytes inside included; the key is derived again, not trusted.
    AdoptText(text, storedLength);
    return GFS::IsActive();
}
