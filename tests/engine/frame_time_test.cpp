/*
 * Tests SmoothFrameTime, which blends 5 percent of each measured frame time into the previous
 * step, clamps the result between kFrameTimeMin and 0.0333, and keeps the previous step when the
 * measurement is NaN.
 */
#include "engine/frame_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FrameTime, LongMeasurementIsClampedToTheMaximum)
{
    // 5 percent of a one-second measurement is already 0.05, above the maximum, so the result is
    // clamped.
    EXPECT_FLOAT_EQ(SmoothFrameTime(kFrameTimeStart, 1.0f), 0.0333f);
}

TEST(FrameTime, OneStepBlendsFivePercentOfTheMeasurement)
{
    EXPECT_FLOAT_EQ(SmoothFrameTime(0.02f, 0.01f), 0.05f * 0.01f + 0.95f * 0.02f);
}

TEST(FrameTime, ZeroMeasurementsShrinkByFivePercentDownToTheMinimum)
{
    float t = kFrameTimeStart;
    t = SmoothFrameTime(t, 0.0f);
    EXPECT_FLOAT_EQ(t, 0.95f * kFrameTimeStart);
    // Each zero measurement takes 5 percent off, and 200 more steps reach the minimum clamp.
    for (int i = 0; i < 200; ++i) {
        t = SmoothFrameTime(t, 0.0f);
    }
    EXPECT_FLOAT_EQ(t, kFrameTimeMin);
}

TEST(FrameTime, SixtyHertzConvergesToOneSixtieth)
{
    float t = kFrameTimeStart;
    for (int i = 0; i < 600; ++i) {
        t = SmoothFrameTime(t, 1.0f / 60.0f);
    }
    EXPECT_NEAR(t, 1.0f / 60.0f, 1e-6f);
}

TEST(FrameTime, BrokenMeasurementKeepsThePreviousStep)
{
    EXPECT_FLOAT_EQ(SmoothFrameTime(0.016f, std::nanf("")), 0.016f);
    // A negative measurement is handled unlike NaN: 0.05 × -5 + 0.95 × 0.016 = -0.2348, which is
    // clamped up to the minimum.
    EXPECT_FLOAT_EQ(SmoothFrameTime(0.016f, -5.0f), kFrameTimeMin);
}

}  // namespace
