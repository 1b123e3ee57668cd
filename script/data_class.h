#pragma once
// DataClass: the value type of the script language. A value is an int, a float, a string
// or a bool, or nothing. It converts itself to the type a reader asks for, can be bound to
// a program variable, applies the script operators to itself, and transfers itself
// through the current GFS archive. Conversions that make no sense are logged as errors.
#include <cstdint>

enum DataClassType : uint8_t {
    kDataNone = 0,
    kDataInt = 1,
    kDataFloat = 2,
    kDataString = 3,
    kDataBool = 5,
};

// Operator codes of Operate. Codes 9 to 12 differ from the token operator codes
// (tokens number "<=" 9, ">=" 10, "<" 11, ">" 12); OperateCodeForToken translates.
enum DataOperator : int {
    kOpIncrement = 1,
    kOpDecrement = 2,
    kOpMultiply = 3,
    kOpDivide = 4,
    kOpAdd = 5,
    kOpSubtract = 6,
    kOpNot = 7,
    kOpPower = 8,
    kOpLess = 9,
    kOpGreater = 10,
    kOpLessEqual = 11,
    kOpGreaterEqual = 12,
    kOpEqual = 13,
    kOpNotEqual = 14,
    kOpAnd = 15,
    kOpOr = 16,
    kOpXor = 17,
    kOpAssign = 18,
};

int OperateCodeForToken(int tokenOperatorCode);

// Conversions with a defined result for every input: NaN gives 0, values beyond the
// int range saturate.
int32_t FloatToInt32(double value);
float DoubleToFloat32(double value);
// Decimal text to int (optional sign and digits, saturating) and to float.
int32_t TextToInt32(const char* text);
float TextToFloat32(const char* text);
// The sum of the bytes, each taken as a signed 8-bit value.
int32_t SignedByteSum(const char* text, uint32_t length);

class DataClass {
public:
    DataClass();
    ~DataClass();
    DataClass(const DataClass&) = delete;
    DataClass& operator=(const DataClass&) = delete;

    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetBool(bool value);
    // A null text leaves the value of type none. With adopt the value takes the buffer
    // (allocated with malloc) as its own text.
    void SetString(const char* text, bool adopt);
    void Clear();

    int32_t GetInt();
    float GetFloat();
    const char* GetString();
    bool GetBool();

    // Bindings deliver the variable's value at the first read after they are made.
    void BindInt(int32_t* variable);
    void BindFloat(float* variable);
    void BindBool(uint8_t* variable);
    // The variable points to a buffer of capacity bytes; WriteBack never writes past it.
    void BindString(char** variable, uint32_t capacity);
    void Unbind();
    void WriteBack();

    void Operate(int operatorCode, DataClass* right);

    // Transfers the value through the current GFS archive (type, length, key, value, and
    // a string's text with its terminator). False when a load met a malformed value.
    bool Serialize();

    // Reads that never log (for dumps): the text of a string, or null.
    const char* TextOrNull() const { return type == kDataString ? value.text : nullptr; }

    uint8_t type;
    union {
        int32_t i;
        float f;
        char* text;
        uint8_t b;
    } value;
    void* boundVariable;
    uint8_t bound;
    uint32_t length;
    int32_t key;
    uint32_t boundCapacity;  // for a bound string: the size of the variable's buffer

private:
    void Resolve();  // takes a bound variable's value and ends the binding
    void FreeText();
    void ForgetBinding();
    void AdoptText(char* text, uint32_t textLength);
    void OperateInt(int code, DataClass* right);
    void OperateFloat(int code, DataClass* right);
    void OperateString(int code, DataClass* right);
    void OperateBool(int code, DataClass* right);
};
