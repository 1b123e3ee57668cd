#pragma once
// One-value integrators whose derivative a derived class supplies.

// Heun's method (trapezoid predictor-corrector).
class FloatIntegrator {
public:
    virtual ~FloatIntegrator() = default;
    virtual float Derivative(float t, float value);  // 0 in the base
    float Step(float h);
    float Clamp(float lo, float hi);
    float value = 0.0f;
};

// Adds the derived class's increment.
class DoubleIntegrator {
public:
    virtual ~DoubleIntegrator() = default;
    virtual double Derivative(double h, double value);  // 0 in the base
    double Step(double h);
    double Clamp(double lo, double hi);
    double value = 0.0;
};
