/*
 * Tests the scalar helpers, Vector3, IntVector3 and reading a vector from script tokens. The
 * scalar cases pin clamping, sigmoid slopes, cube roots and the quadratic and cubic solvers,
 * repeated roots included. The vector cases pin in-place operations, rotation in degrees, segment
 * and plane queries, and integer truncation and wrapping. The last test builds token lists with
 * FakeScript, and parsing works only while that script is alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/plane.h"
#include "foundation/scalar_math.h"
#include "foundation/vector3.h"
#include "tests/support/fake_script.h"

namespace {

// The tolerance defaults to 1e-5; pass 0 where values must stay exactly as they were.
void ExpectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(ScalarMathTest, Clamps)
{
    EXPECT_EQ(ClampF(5, 0, 1), 1);
    EXPECT_EQ(ClampF(-5, 0, 1), 0);
    // A NaN input comes back as the lower bound.
    EXPECT_EQ(ClampF(std::numeric_limits<float>::quiet_NaN(), 0, 1), 0);
    EXPECT_EQ(ClampD(0.5, 0, 1), 0.5);
    EXPECT_EQ(ClampI(-2, 0, 10), 0);
    EXPECT_EQ(ClampI(20, 0, 10), 10);
    EXPECT_EQ(ClampS(7, 0, 5), 5);
    EXPECT_EQ(ClampC(-7, -5, 5), -5);
}

TEST(ScalarMathTest, CurvesAndRoots)
{
    EXPECT_DOUBLE_EQ(Sigmoid(0), 0.5);
    // The scaled curve's slope at 0 is 1/width.
    const double h = 1e-6;
    // A central difference around 0 with width 4 should give a slope of 1/4.
    EXPECT_NEAR((SigmoidScaled(h, 4) - SigmoidScaled(-h, 4)) / (2 * h), 0.25, 1e-6);
    EXPECT_NEAR(CubeRoot(27.0), 3.0, 1e-12);
    EXPECT_NEAR(CubeRoot(2.0), 1.2599210498948732, 1e-12);
}

TEST(ScalarMathTest, SolveQuadratic)
{
    float r1 = 0, r2 = 0;
    // Roots come back larger first: x² - 3x + 2 gives 2, then 1.
    ASSERT_TRUE(SolveQuadratic(1, -3, 2, &r1, &r2));
    EXPECT_FLOAT_EQ(r1, 2);
    EXPECT_FLOAT_EQ(r2, 1);
    r1 = r2 = 99;
    // A zero leading coefficient and a negative discriminant both return false and leave the
    // outputs at 99.
    EXPECT_FALSE(SolveQuadratic(0, 1, 1, &r1, &r2));
    EXPECT_FALSE(SolveQuadratic(1, 0, 1, &r1, &r2));
    EXPECT_EQ(r1, 99);
    // A null first output is allowed, and the second still receives the smaller root, -2.
    EXPECT_TRUE(SolveQuadratic(1, 0, -4, nullptr, &r2));
    EXPECT_FLOAT_EQ(r2, -2);
}

TEST(ScalarMathTest, SolveCubicGivesRealRootsAndNoNaN)
{
    struct Case {
        float c0, c1, c2, c3;
        int count;
        float roots[3];
    };
    // Coefficients are given lowest power first, c0 + c1x + c2x² + c3x³, and roots are listed
    // ascending. Repeated roots are harder to pin, hence the 2e-3 tolerance below.
    const Case cases[] = {
        {-6, 11, -6, 1, 3, {1, 2, 3}},  // (x-1)(x-2)(x-3)
        {-1, 0, 0, 1, 1, {1, 1, 1}},    // x^3 - 1
        {-1, 3, -3, 1, 3, {1, 1, 1}},   // (x-1)^3, the triple root
        {0, 0, 0, 2, 3, {0, 0, 0}},     // 2x^3
        {-4, 8, -5, 1, 3, {1, 2, 2}},   // (x-1)(x-2)^2, a double root
    };
    for (const Case& c : cases) {
        // -99 marks any slot the solver did not fill.
        float r[3] = {-99, -99, -99};
        ASSERT_EQ(SolveCubic(c.c0, c.c1, c.c2, c.c3, &r[0], &r[1], &r[2]), c.count);
        // The solver's root order is not part of the contract, so three compare-swaps sort the
        // three roots before comparing.
        if (c.count == 3) {  // ascending, by hand (three values)
            if (r[0] > r[1]) {
                std::swap(r[0], r[1]);
            }
            if (r[1] > r[2]) {
                std::swap(r[1], r[2]);
            }
            if (r[0] > r[1]) {
                std::swap(r[0], r[1]);
            }
        }
        for (int i = 0; i < c.count; ++i) {
            EXPECT_FALSE(std::isnan(r[i]));
            EXPECT_NEAR(r[i], c.roots[i], 2e-3) << c.c0 << " " << c.c1 << " " << c.c2;
        }
    }
}

TEST(Vector3Test, NormalizeTreatsTinyVectorsAsZero)
{
    Vector3 tiny = {0.000005f, 0, 0};
    // Normalize returns the length it had before; this tiny vector is set to exact zero rather
    // than scaled up.
    EXPECT_NEAR(tiny.Normalize(), 0.000005, 1e-9);
    ExpectVector(tiny, 0, 0, 0, 0);
    Vector3 v = {3, 4, 0};
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    ExpectVector(v, 0.6f, 0.8f, 0);
}

TEST(Vector3Test, DotCrossAndReflect)
{
    Vector3 a = {2, 0, 0};
    Vector3 b = {0, 3, 3};
    // Passing true normalises both vectors in place before the dot product, as the lengths checked
    // next show.
    EXPECT_NEAR(a.Dot(b, true), 0.0, 1e-9);
    EXPECT_NEAR(a.Length(), 1.0, 1e-6);  // both normalised in place
    EXPECT_NEAR(b.Length(), 1.0, 1e-6);
    Vector3 x = {1, 0, 0};
    const Vector3 y = {0, 1, 0};
    x.Cross(y);
    ExpectVector(x, 0, 0, 1);
    Vector3 r = {1, 1, 0};
    // The component along the normal is kept and the rest negated, and the normal need not be unit
    // length; a zero normal negates the whole vector.
    r.Reflect(Vector3{0, 5, 0});
    ExpectVector(r, -1, 1, 0);
    Vector3 s = {1, 2, 3};
    s.Reflect(Vector3{0, 0, 0});
    ExpectVector(s, -1, -2, -3);
}

TEST(Vector3Test, RotateXYZTurnsByDegreesAndAlwaysEnds)
{
    Vector3 v = {1, 0, 0};
    v.RotateXYZ(0, 0, 90);
    ExpectVector(v, 0, 1, 0, 1e-4f);
    Vector3 w = {1, 0, 0};
    // Angles are in degrees and wrap, so 450 and -270 both act as 90.
    w.RotateXYZ(0, 0, 450);
    ExpectVector(w, 0, 1, 0, 1e-4f);
    Vector3 n = {1, 0, 0};
    n.RotateXYZ(0, 0, -270);
    ExpectVector(n, 0, 1, 0, 1e-4f);
    Vector3 z = {0, 1, 0};
    z.RotateXYZ(90, 0, 0);
    ExpectVector(z, 0, 0, 1, 1e-4f);
    // Infinite and huge angles must not hang; infinite ones are not applied.
    Vector3 h = {1, 2, 3};
    // Infinite and NaN angles leave the vector exactly unchanged.
    h.RotateXYZ(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::quiet_NaN());
    ExpectVector(h, 1, 2, 3, 0);
    h.RotateXYZ(1e30f, -3e38f, 1e20f);
    // Huge finite angles must still finish and only rotate, so the length stays that of (1, 2, 3),
    // √14.
    EXPECT_NEAR(h.Length(), std::sqrt(14.0), 1e-4);
}

TEST(Vector3Test, BoxesSegmentsAndPlanes)
{
    const Vector3 centre = {0, 0, 0};
    const Vector3 extents = {1, 2, 3};
    // Extents act as half-sizes: z 2.5 lies inside extent 3, and 3.5 does not.
    EXPECT_TRUE((Vector3{0, 0, 2.5f}).IsWithinBox(centre, extents));
    EXPECT_FALSE((Vector3{0, 0, 3.5f}).IsWithinBox(centre, extents));

    const Vector3 a = {0, 0, 0};
    const Vector3 b = {10, 0, 0};
    Vector3 out;
    // The return value says whether the result was clamped to an end. A zero-length segment
    // returns its single point and true.
    EXPECT_TRUE(out.ClosestPointOnSegment(Vector3{5, 5, 0}, a, a));
    ExpectVector(out, 0, 0, 0);
    EXPECT_FALSE(out.ClosestPointOnSegment(Vector3{4, 3, 0}, a, b));
    ExpectVector(out, 4, 0, 0);
    EXPECT_TRUE(out.ClosestPointOnSegment(Vector3{14, 3, 0}, a, b));
    ExpectVector(out, 10, 0, 0);
    EXPECT_TRUE(out.ClosestPointOnSegmentXYZ(Vector3{-3, 1, 0}, 0, 0, 0, 10, 0, 0));
    ExpectVector(out, 0, 0, 0);
    const Vector3 a2 = {0, 0, 7};
    const Vector3 b2 = {10, 0, 9};
    // Only x and y decide the closest point, and the returned z comes from a.
    EXPECT_FALSE(out.ClosestPointOnSegment2D(Vector3{5, 2, 100}, a2, b2));
    ExpectVector(out, 5, 0, 7);  // an inner point keeps a's z
    EXPECT_TRUE(out.IsNearSegment(a, b, Vector3{5, 1, 0}, 2));
    EXPECT_FALSE(out.IsNearSegment(a, b, Vector3{5, 3, 0}, 2));
    // Only points that project inside the segment count, so (11, 0, 0) fails although it lies 1
    // from b.
    EXPECT_FALSE(out.IsNearSegment(a, b, Vector3{11, 0, 0}, 2));  // clamped
    EXPECT_TRUE(out.IsNearSegment2D(a, b, Vector3{5, 1, 50}, 2));
    EXPECT_DOUBLE_EQ((Vector3{5, 4, 0}).DistanceToSegment(a, b), 4.0);

    Plane ground;
    // The plane keeps normal·p + d = 0, so normal (0, 1, 0) with d -2 is y = 2. (3, 7, 1) projects
    // to (3, 2, 1) at distance 5.
    ground.SetNormalD(Vector3{0, 1, 0}, -2);  // y = 2
    Vector3 p;
    p.ProjectOntoPlane(ground, Vector3{3, 7, 1});
    ExpectVector(p, 3, 2, 1);
    EXPECT_DOUBLE_EQ((Vector3{3, 7, 1}).DistanceToPlane(ground), 5.0);
}

TEST(IntVector3Test, ArithmeticTruncatesAndWraps)
{
    IntVector3 v;
    // Conversion truncates toward zero: 1.9 to 1, -1.9 to -1 and 2.5 to 2.
    v.SetFromVector3(Vector3{1.9f, -1.9f, 2.5f});
    EXPECT_TRUE(v.Equals(IntVector3{1, -1, 2}));
    // Each sum is truncated: 2 + 1.2 becomes 3 and 1 + 0.7 stays 1. The dot with (2, 3, 4) is then
    // 2 - 3 + 12 = 11.
    v.AddVector3(Vector3{0.7f, -0.7f, 1.2f});
    EXPECT_TRUE(v.Equals(IntVector3{1, -1, 3}));
    EXPECT_EQ(v.Dot(IntVector3{2, 3, 4}), 11);
    EXPECT_DOUBLE_EQ(v.LengthSquared(), 11.0);
    IntVector3 big = {INT32_MAX, 0, 0};
    // Integer addition wraps, so INT32_MAX + 1 becomes INT32_MIN.
    big.AddXYZ(1, 0, 0);
    EXPECT_EQ(big.x, INT32_MIN);
    IntVector3 huge;
    // Out-of-range floats saturate to the int limits, and NaN becomes 0.
    huge.SetFromVector3(Vector3{1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(huge.x, INT32_MAX);
    EXPECT_EQ(huge.y, INT32_MIN);
    EXPECT_EQ(huge.z, 0);
    EXPECT_DOUBLE_EQ((IntVector3{0, 0, 0}).Distance(IntVector3{3, 4, 0}), 5.0);
    EXPECT_TRUE((IntVector3{1, 1, 1}).IsNotLongerThan(IntVector3{0, 0, 2}));
}

TEST(Vector3Test, ReadsTheScriptForm)
{
    Vector3 v = {9, 9, 9};
    {
        FakeScript script({"(", "1", ",", "2.5", ",", "-3", ")", "next"});
        // The return value is tokens[6], the closing parenthesis, which is the last token read.
        EXPECT_EQ(ReadVector3FromScript(&v, script.First()), script.tokens[6]);
        ExpectVector(v, 1, 2.5f, -3);
        FakeScript notParen({"1", ",", "2"});
        v.SetXYZ(9, 9, 9);
        // Input that does not start with "(" comes back unread, and a list cut short returns null.
        // In both cases v keeps its old value.
        EXPECT_EQ(ReadVector3FromScript(&v, notParen.First()), notParen.First());
        ExpectVector(v, 9, 9, 9, 0);
        FakeScript cut({"(", "1", ","});
        EXPECT_EQ(ReadVector3FromScript(&v, cut.First()), nullptr);
        ExpectVector(v, 9, 9, 9, 0);
        EXPECT_EQ(ReadVector3FromScript(&v, nullptr), nullptr);
    }
    // Without a script manager the token comes back untouched.
    QuibClass token;
    token.text = "(";
    token.isOperator = true;
    token.operatorCode = 21;
    // Once the FakeScript is gone, the hand-built token is returned unread.
    EXPECT_EQ(ReadVector3FromScript(&v, &token), &token);
}

}  // namespace
