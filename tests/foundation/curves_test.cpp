/*
 * Tests Graph, a piecewise-linear curve whose points are set by index, and the integrators whose
 * Derivative the subclasses here override. The Graph cases cover interpolation, holding the end
 * values outside the range, the cached segment, shared x values and Blend, which pulls nearby
 * points towards a value. The integrator cases trace single steps against closed forms.
 */
#include <gtest/gtest.h>

#include "foundation/graph.h"
#include "foundation/integrators.h"

namespace {

TEST(GraphTest, InterpolatesAndClampsToItsEnds)
{
    Graph g;
    g.SetPointCount(3);
    g.SetPoint(0, 0, 0);
    g.SetPoint(1, 1, 10);
    g.SetPoint(2, 2, 0);
    g.SetPoint(3, 9, 9);  // index equal to the count: ignored
    EXPECT_EQ(g.GetX(3), 0.0f);
    struct Case {
        float x;
        double y;
    };
    // Between points y is linear. Before the first x and after the last it holds the end value, so
    // -1 and 3 both give 0.
    for (const Case& c : {Case{0.5f, 5}, Case{1.5f, 5}, Case{-1, 0}, Case{3, 0}, Case{1, 10}}) {
        EXPECT_NEAR(g.Evaluate(c.x), c.y, 1e-6) << c.x;
    }
    g.Evaluate(0.5f);
    // CachedSegment keeps the segment of the last lookup, and 0.6 stays in segment 0.
    EXPECT_EQ(g.CachedSegment(), 0);
    EXPECT_NEAR(g.Evaluate(0.6f), 6.0, 1e-5);
    EXPECT_EQ(g.CachedSegment(), 0);
}

TEST(GraphTest, SharedXGivesTheRightPointAndTooFewPointsGiveZero)
{
    Graph g;
    g.SetPointCount(4);
    g.SetPoint(0, 0, 1);
    g.SetPoint(1, 1, 2);
    g.SetPoint(2, 1, 8);
    g.SetPoint(3, 2, 3);
    EXPECT_NEAR(g.Evaluate(0.999999f), 2.0, 1e-3);
    Graph one;
    one.SetPointCount(1);
    // A count of 1 is not kept, which leaves an empty graph that evaluates to 0 and ignores Blend.
    EXPECT_EQ(one.Count(), 0);
    EXPECT_EQ(one.Evaluate(0.5f), 0.0);
    one.Blend(0.5f, 3);
}

TEST(GraphTest, BlendPullsTheNearerPointHardest)
{
    Graph g;
    g.SetPointCount(2);
    g.SetPoint(0, 0, 0);
    g.SetPoint(1, 10, 0);
    // At x 1 of a 0..10 span the left point takes 90% of the value and the right 10%, giving 9 and
    // 1. A position outside the span sets the nearer end point fully.
    g.Blend(1, 10);  // near the left point
    EXPECT_NEAR(g.GetY(0), 9.0, 1e-5);
    EXPECT_NEAR(g.GetY(1), 1.0, 1e-5);
    g.Blend(-5, 4);
    EXPECT_EQ(g.GetY(0), 4.0f);
    g.Blend(50, 7);
    EXPECT_EQ(g.GetY(1), 7.0f);
}

class Constant : public FloatIntegrator {
public:
    float Derivative(float, float) override { return 2.0f; }
};
class Growth : public FloatIntegrator {
public:
    float Derivative(float, float v) override { return v; }
};
class Increment : public DoubleIntegrator {
public:
    double Derivative(double h, double) override { return h * 3; }
};

TEST(IntegratorTest, HeunStepsAndClamps)
{
    Constant c;
    c.Step(0.5f);
    // A constant derivative of 2 over a step of 0.5 adds exactly 1.
    EXPECT_FLOAT_EQ(c.value, 1.0f);
    Growth g;
    g.value = 1;
    const float h = 0.1f;
    // With a derivative equal to the value, one step gives 1 + h + h²/2: the predictor is 1.1,
    // then 0.1 × (1 + 1.1) / 2 = 0.105 is added.
    EXPECT_NEAR(g.Step(h), 1 + h + h * h / 2, 1e-6);
    g.value = 1.5f;
    EXPECT_EQ(g.Clamp(0, 1), 1.0f);
    FloatIntegrator base;
    EXPECT_EQ(base.Step(1), 0.0f);
    Increment d;
    // 6 is the trapezoid of a derivative of 3 times the first argument going from 0 to 2: (0 + 6)
    // / 2 × 2.
    EXPECT_DOUBLE_EQ(d.Step(2), 6.0);
    EXPECT_DOUBLE_EQ(d.Clamp(-1, 5), 5.0);
}

}  // namespace
