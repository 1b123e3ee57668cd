/*
 * Single-value integrators driven by a derived class's Derivative: the float one averages the
 * slopes at the start and at the predicted end of a step h, and the double one adds Derivative's
 * result as it is.
 */
#include "foundation/integrators.h"

float FloatIntegrator::Derivative(float, float)
{
    return 0.0f;
}

float FloatIntegrator::Step(float h)
{
    const float k1 = Derivative(0.0f, value);
    const float k2 = Derivative(h, value + h * k1);
    value = value + h * 0.5f * (k1 + k2);
    return value;
}

float FloatIntegrator::Clamp(float lo, float hi)
{
    if (value < lo) {
        value = lo;
    }
    if (value > hi) {
        value = hi;
    }
    return value;
}

double DoubleIntegrator::Derivative(double, double)
{
    return 0.0;
}

double DoubleIntegrator::Step(double h)
{
    // The result is not scaled by h, so Derivative must return the whole increment.
    value += Derivative(h, value);
    return value;
}

double DoubleIntegrator::Clamp(double lo, double hi)
{
    if (value < lo) {
        value = lo;
    }
    if (value > hi) {
        value = hi;
    }
    return value;
}
