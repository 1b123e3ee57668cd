#pragma once
// Scalar helpers: clamps, wrapping integer arithmetic, logistic curves, cube root and
// closed-form equation solvers.
#include <cstdint>

constexpr float kZeroLength = 0.00001f;        // lengths at or below this count as zero
constexpr float kDegToRadCoarse = 0.0174532f;  // RotateXYZ, RotateAboutAxis, quaternions
constexpr float kDegToRadFine = 0.01745329f;   // Matrix4::FromAxisAngle, Perspective

float ClampF(float v, float lo, float hi);  // lo also for a NaN v
double ClampD(double v, double lo, double hi);
int32_t ClampI(int32_t v, int32_t lo, int32_t hi);
int16_t ClampS(int16_t v, int16_t lo, int16_t hi);
int8_t ClampC(int8_t v, int8_t lo, int8_t hi);

// 32-bit arithmetic that wraps on overflow, as the integer vectors and script values need,
// without the undefined behaviour of signed overflow.
constexpr int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

double Sigmoid(double x);                      // 1 / (1 + e^-x)
double SigmoidScaled(double x, double width);  // slope 1/width at 0
double CubeRoot(double x);                     // real cube root (also for x < 0)

// Roots of a x^2 + b x + c = 0: r1 = (s - b) / 2a, r2 = (-b - s) / 2a. False (nothing
// written) for a = 0 or a negative discriminant.
bool SolveQuadratic(float a, float b, float c, float* r1, float* r2);
// Real roots of c3 x^3 + c2 x^2 + c1 x + c0 = 0; returns how many were written (1 or 3). A
// triple or double root is written as repeated roots, never as NaN.
int32_t SolveCubic(float c0, float c1, float c2, float c3, float* r1, float* r2, float* r3);
