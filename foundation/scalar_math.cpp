/*
 * Stateless scalar helpers. SolveCubic reduces the equation to a monic cubic and uses the
 * trigonometric form when all three roots are real, and Cardano's form otherwise.
 */
#include "foundation/scalar_math.h"

#include <cmath>

float ClampF(float v, float lo, float hi)
{
    if (!(v >= lo)) {  // also a NaN
        return lo;
    }
    return v > hi ? hi : v;
}

double ClampD(double v, double lo, double hi)
{
    if (!(v >= lo)) {
        return lo;
    }
    return v > hi ? hi : v;
}

int32_t ClampI(int32_t v, int32_t lo, int32_t hi)
{
    // When lo exceeds hi, values below lo give lo and all others give hi.
    if (v < lo) {
        return lo;
    }
    return v < hi ? v : hi;
}

int16_t ClampS(int16_t v, int16_t lo, int16_t hi)
{
    if (v < lo) {
        return lo;
    }
    return v < hi ? v : hi;
}

int8_t ClampC(int8_t v, int8_t lo, int8_t hi)
{
    if (v < lo) {
        return lo;
    }
    return v < hi ? v : hi;
}

double Sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

double SigmoidScaled(double x, double width)
{
    // Scaling the input by 4/width turns the plain sigmoid's slope of 1/4 at 0 into 1/width.
    return 1.0 / (1.0 + std::exp(-4.0 * x / width));
}

double CubeRoot(double x)
{
    return std::cbrt(x);
}

bool SolveQuadratic(float a, float b, float c, float* r1, float* r2)
{
    if (a == 0.0f) {
        return false;
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) {
        return false;
    }
    const float s = std::sqrt(discriminant);
    // With a positive a, r1 is the larger root: a = 1, b = -3, c = 2 gives r1 = 2 and r2 = 1.
    if (r1 != nullptr) {
        *r1 = (s - b) / (2.0f * a);
    }
    if (r2 != nullptr) {
        *r2 = (-b - s) / (2.0f * a);
    }
    return true;
}

int32_t SolveCubic(float c0, float c1, float c2, float c3, float* r1, float* r2, float* r3)
{
    // c3 must be nonzero; every later step works on these monic coefficients in double precision.
    const double a = static_cast<double>(c2) / c3;
    const double b = static_cast<double>(c1) / c3;
    const double c = static_cast<double>(c0) / c3;
    const double q = (a * a - 3.0 * b) / 9.0;
    const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double q3 = q * q * q;
    if (q3 - r * r >= 0.0) {
        double roots[3];
        if (q <= 0.0) {
            // Q = R = 0: the triple root; the angle below would be 0/0.
            roots[0] = roots[1] = roots[2] = -a / 3.0;
        } else {
            // Rounding near a double root can push the ratio just past 1.
            double ratio = r / std::sqrt(q3);
            ratio = ratio > 1.0 ? 1.0 : (ratio < -1.0 ? -1.0 : ratio);
            const double theta = std::acos(ratio);
            const double scale = -2.0 * std::sqrt(q);
            const double twoPi = 6.283185307179586;
            for (int k = 0; k < 3; ++k) {
                // The three angles are 120 degrees apart: x^3 - x (c1 -1, c3 1, others 0) gives q
                // = 1/3, r = 0, theta = pi/2, and roots -1, 1 and 0.
                roots[k] = scale * std::cos((theta + twoPi * k) / 3.0) - a / 3.0;
            }
        }
        if (r1 != nullptr) {
            *r1 = static_cast<float>(roots[0]);
        }
        if (r2 != nullptr) {
            *r2 = static_cast<float>(roots[1]);
        }
        if (r3 != nullptr) {
            *r3 = static_cast<float>(roots[2]);
        }
        return 3;
    }
    // In Cardano's real root, big takes the sign opposite to r, and adding q / big supplies the
    // second cube-root term.
    double big = std::cbrt(std::fabs(r) + std::sqrt(r * r - q3));
    if (r > 0.0) {
        big = -big;
    }
    const double root = (big != 0.0 ? big + q / big : 0.0) - a / 3.0;
    if (r1 != nullptr) {
        *r1 = static_cast<float>(root);
    }
    return 1;
}
