#pragma once
// Matrix4: 16 floats stored row by row in the row-vector convention, translation in m[12..14];
// the layout the device takes for its transforms. Operations change the matrix.
#include "foundation/vector3.h"

struct Quaternion;

struct Matrix4 {
    float m[16];

    Matrix4& Set(const Matrix4& other);
    Matrix4& Identity();
    Matrix4& Zero();
    Matrix4& Multiply(const Matrix4& other);  // this = other x this
    // v becomes the column-vector product with the translation in m3, m7, m11.
    Vector3* TransformColumnVector(Vector3* v) const;
    Matrix4& FromQuaternion(const Quaternion& q);
    Matrix4& FromAxisAngle(Vector3 axis, float degrees);
    Matrix4& RotateAboutAxis(Vector3 axis, float degrees);  // keeps the translation
    Matrix4& Invert();                                      // LU; a singular matrix gives infinities or NaNs
    Matrix4& LookAt(Vector3 eye, Vector3 target);           // unchanged for degenerate input
    Matrix4& Perspective(float fovDegrees, float aspectFactor, float nearZ, float farZ);
    Matrix4& Viewport(float x, float y, float width, float height, float minZ, float maxZ);

    static const Matrix4 kIdentity;
};
static_assert(sizeof(Matrix4) == 16 * sizeof(float), "Matrix4 is read by the device");
