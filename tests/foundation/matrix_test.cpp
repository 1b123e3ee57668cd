/*
 * Tests Matrix4, Quaternion, Plane and Box. Matrices are 16 floats used with row vectors, with
 * translation in elements 12 to 14, and Multiply(other) stores other × this. The cases check
 * inversion, composition, quaternion round trips, rotation, look-at, perspective and viewport
 * forms, including the degenerate inputs that leave a matrix unchanged. The Plane and Box cases
 * pin construction from points, normals, extents and volumes, and how overlap and intersection
 * treat touching or separate boxes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/box.h"
#include "foundation/matrix4.h"
#include "foundation/plane.h"
#include "foundation/quaternion.h"

namespace {

// Compares element by element so that a failure names the index.
void ExpectMatrix(const Matrix4& a, const float (&expected)[16], float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], expected[i], tolerance) << "element " << i;
    }
}

TEST(Matrix4Test, InvertsIdentityAndScaleWithTranslation)
{
    Matrix4 m;
    m.Identity().Invert();
    ExpectMatrix(m, Matrix4::kIdentity.m);
    // Uniform scale 2 with translation (1, 2, 3): the inverse scales by 0.5 and translates by (1,
    // 2, 3) × -0.5.
    Matrix4 s = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}};
    s.Invert();
    ExpectMatrix(s, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1});
}

TEST(Matrix4Test, InverseOfAGeneralMatrixMultipliesToIdentity)
{
    // Element 0 is zero, so the first pivot has to come from another row.
    Matrix4 m = {{0, 2, 1, 0, 3, 0, 1, 0, 1, 1, 0, 4, 0, 5, 0, 1}};  // needs row pivoting
    Matrix4 inverse = m;
    inverse.Invert();
    // Multiply stores argument × this, here m × inverse, which must be the identity.
    inverse.Multiply(m);  // m x inverse
    ExpectMatrix(inverse, Matrix4::kIdentity.m, 1e-5f);
}

TEST(Matrix4Test, MultiplyAndTransformsUseRowVectors)
{
    Matrix4 translate = Matrix4::kIdentity;
    translate.m[12] = 5;
    Matrix4 scale = Matrix4::kIdentity;
    scale.m[0] = 2;
    // this = other x this: first scale, then translate, for row vectors.
    Matrix4 m = translate;
    m.Multiply(scale);
    Vector3 p = {1, 1, 1};
    // The point is scaled, then translated: 1 × 2 + 5 = 7.
    p.Transform(m);
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 1);
    Matrix4 column = Matrix4::kIdentity;
    column.m[3] = 4;
    Vector3 q = {1, 2, 3};
    // For column vectors the x translation sits in element 3, giving 1 + 4 = 5. A null vector
    // returns null.
    column.TransformColumnVector(&q);
    EXPECT_FLOAT_EQ(q.x, 5);
    EXPECT_EQ(column.TransformColumnVector(nullptr), nullptr);
}

TEST(Matrix4Test, QuaternionRoundTrips)
{
    Matrix4 m;
    // Quaternion components are listed w first, so {1, 0, 0, 0} is no rotation.
    m.FromQuaternion(Quaternion{1, 0, 0, 0});
    ExpectMatrix(m, Matrix4::kIdentity.m);
    const Vector3 axes[] = {{0, 0, 1}, {1, 1, 0}, {0.2f, -1, 0.5f}};
    for (const Vector3& axis : axes) {
        for (float degrees : {30.0f, 170.0f, 250.0f}) {
            Quaternion q;
            q.FromAxisAngle(axis, degrees);
            m.FromQuaternion(q);
            Quaternion back;
            back.FromMatrix(m);
            // q and -q give the same rotation, so the recovered quaternion is flipped when it
            // points away from q before comparing.
            const float sign = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(back.w * sign, q.w, 1e-4);
            EXPECT_NEAR(back.x * sign, q.x, 1e-4);
            EXPECT_NEAR(back.y * sign, q.y, 1e-4);
            EXPECT_NEAR(back.z * sign, q.z, 1e-4);
        }
    }
}

TEST(Matrix4Test, AxisAngleWithAZeroAxisKeepsOnlyTheCosine)
{
    Matrix4 m;
    m.FromAxisAngle(Vector3{0, 0, 0}, 45);
    // With a zero axis every axis term drops out and only the cosine stays on the diagonal;
    // 0.01745329 converts degrees to radians.
    const float c = std::cos(45 * 0.01745329f);
    ExpectMatrix(m, {c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1});
}

TEST(Matrix4Test, RotateAboutAxisKeepsTheTranslationExactly)
{
    Matrix4 m = Matrix4::kIdentity;
    m.m[12] = 1.25f;
    m.m[13] = -7.5f;
    m.m[14] = 3.0e5f;
    m.RotateAboutAxis(Vector3{0, 1, 0}, 90);
    // Exact equality: the rotation must not touch the translation, even at 3e5.
    EXPECT_EQ(m.m[12], 1.25f);
    EXPECT_EQ(m.m[13], -7.5f);
    EXPECT_EQ(m.m[14], 3.0e5f);
    Vector3 x = {1, 0, 0};
    Matrix4 rotation = m;
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0;
    x.Transform(rotation);
    EXPECT_NEAR(std::fabs(x.z), 1.0, 1e-4);  // X turned into the Z axis
}

TEST(Matrix4Test, LookAtAndItsDegenerateCases)
{
    Matrix4 m = Matrix4::kIdentity;
    m.m[5] = 7;
    const Matrix4 before = m;
    // An eye equal to the target gives no direction, so the matrix is left as it was, including
    // the 7.
    m.LookAt(Vector3{1, 1, 1}, Vector3{1, 1, 1});
    ExpectMatrix(m, before.m, 0);
    m.Identity();
    // Looking along -y, the usual up vector lies along the view, so up is taken from X instead.
    m.LookAt(Vector3{0, 10, 0}, Vector3{0, 0, 0});  // straight down: up comes from X
    EXPECT_NEAR(m.m[1], 1.0f, 1e-6);                // u.x
    EXPECT_NEAR(m.m[6], -1.0f, 1e-6);               // f.y
    EXPECT_NEAR(m.m[14], 10.0f, 1e-5);
    m.Identity();
    m.LookAt(Vector3{0, 0, -5}, Vector3{0, 0, 0});
    Vector3 origin = {0, 0, 0};
    origin.Transform(m);
    // The origin lies 5 units ahead of an eye at z -5.
    EXPECT_NEAR(origin.z, 5.0f, 1e-5);  // looking along +z
}

TEST(Matrix4Test, PerspectiveAndViewport)
{
    Matrix4 m = Matrix4::kIdentity;
    // Near equal to far is refused, which leaves the identity.
    m.Perspective(60, 1, 5, 5);
    ExpectMatrix(m, Matrix4::kIdentity.m, 0);
    // A 90-degree field gives cot 45° = 1, so m[0] = 0.75 and m[10] = far/(far - near) = 101/100.
    // m[14] = -near × far/(far - near) = -1.01, and m[11] 1 with m[15] 0 carries z into w.
    m.Perspective(90, 0.75f, 1, 101);
    EXPECT_NEAR(m.m[0], 0.75f, 1e-5);
    EXPECT_NEAR(m.m[5], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[10], 1.01f, 1e-5);
    EXPECT_EQ(m.m[11], 1.0f);
    EXPECT_NEAR(m.m[14], -1.01f, 1e-5);
    EXPECT_EQ(m.m[15], 0.0f);
    m.Viewport(10, 20, 800, 600, 0, 1);
    // x is scaled by half the width, 400, and offset to 10 + 400 = 410.
    ExpectMatrix(m, {400, 0, 0, 0, 0, 300, 0, 0, 0, 0, 1, 0, 410, 280, 0, 1});
}

TEST(QuaternionTest, MultiplyComposesAndNormalizeDividesBySumOfSquares)
{
    Quaternion a;
    a.FromAxisAngle(Vector3{0, 0, 1}, 90);
    Quaternion b = a;
    // Two 90° turns about z make 180°, where w is cos 90° = 0.
    b.Multiply(a);  // 180 degrees about z
    EXPECT_NEAR(b.w, 0.0f, 1e-4);
    EXPECT_NEAR(std::fabs(b.z), 1.0f, 1e-4);
    Quaternion q = {2, 0, 0, 0};
    // Normalize divides by the sum of squares, not its root: 2 / 4 = 0.5. A zero quaternion stays
    // zero.
    q.Normalize();
    EXPECT_FLOAT_EQ(q.w, 0.5f);
    Quaternion zero = {0, 0, 0, 0};
    zero.Normalize();
    EXPECT_EQ(zero.w, 0.0f);
}

TEST(PlaneTest, FromPoints)
{
    Plane p;
    p.FromPoints(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0});
    EXPECT_NEAR(std::fabs(p.c), 1.0f, 1e-6);
    EXPECT_NEAR(p.d, 0.0f, 1e-6);
    Plane raised;
    raised.FromPoints(Vector3{0, 0, 3}, Vector3{1, 0, 3}, Vector3{0, 1, 3});
    EXPECT_NEAR(raised.c * 3 + raised.d, 0.0f, 1e-5);
    Plane line;
    // Collinear points define no plane, so all the coefficients are zero.
    line.FromPoints(Vector3{0, 0, 0}, Vector3{1, 1, 1}, Vector3{2, 2, 2});
    EXPECT_EQ(line.a, 0.0f);
    EXPECT_EQ(line.b, 0.0f);
    EXPECT_EQ(line.c, 0.0f);
    EXPECT_EQ(line.d, 0.0f);
    Plane n;
    // The normal is used without normalising: d = -(0, 2, 0)·(5, 3, 1) = -6.
    n.FromNormalAndPoint(Vector3{0, 2, 0}, Vector3{5, 3, 1});
    EXPECT_FLOAT_EQ(n.d, -6.0f);
}

TEST(BoxTest, MinMaxUnionIntersectionAndOverlap)
{
    Box box;
    // Boxes are stored as centre and full size: centre y 2, size z 6, volume 2 × 4 × 6 = 48.
    box.FromMinMax(Vector3{0, 0, 0}, Vector3{2, 4, 6});
    EXPECT_FLOAT_EQ(box.centre.y, 2);
    EXPECT_FLOAT_EQ(box.size.z, 6);
    EXPECT_DOUBLE_EQ(box.Volume(), 48.0);
    Box touching;
    touching.FromMinMax(Vector3{2, 0, 0}, Vector3{3, 4, 6});
    // Sharing only the face at x 2 does not count as overlap.
    EXPECT_FALSE(box.Overlaps(&touching));
    EXPECT_FALSE(box.Overlaps(nullptr));
    Box inner;
    inner.FromMinMax(Vector3{1, 1, 1}, Vector3{3, 2, 2});
    EXPECT_TRUE(box.Overlaps(&inner));
    Box overlap;
    // The overlap runs from (1, 1, 1) to (2, 2, 2), so its volume is 1 and its centre x is 1.5.
    EXPECT_DOUBLE_EQ(box.Intersection(inner, &overlap), 1.0);
    EXPECT_FLOAT_EQ(overlap.centre.x, 1.5f);
    Box apart;
    apart.FromMinMax(Vector3{10, 10, 10}, Vector3{11, 11, 11});
    overlap.centre.x = 42;
    // Separate boxes return 0 and zero the output size, but leave its centre untouched.
    EXPECT_EQ(box.Intersection(apart, &overlap), 0.0);
    EXPECT_EQ(overlap.size.x, 0.0f);
    EXPECT_EQ(overlap.centre.x, 42.0f);
    box.Union(apart);
    Vector3 min, max;
    box.GetMinMax(&min, &max);
    EXPECT_FLOAT_EQ(min.x, 0);
    EXPECT_FLOAT_EQ(max.z, 11);
    Box cube;
    cube.FromCentreVolume(Vector3{1, 1, 1}, 8);
    EXPECT_NEAR(cube.size.x, 2.0f, 1e-6);
    // A zero volume leaves the box as it was, with centre x still 1.
    cube.FromCentreVolume(Vector3{5, 5, 5}, 0);
    EXPECT_FLOAT_EQ(cube.centre.x, 1);
    // Negative sizes are stored as their absolute values.
    cube.SetSize(Vector3{-1, 2, -3});
    EXPECT_FLOAT_EQ(cube.size.z, 3);
}

}  // namespace
