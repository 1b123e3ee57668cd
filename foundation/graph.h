#pragma once
// Graph: a piecewise-linear curve over a fixed number of (x, y) points in ascending x,
// evaluated by linear interpolation with a cached segment for sequential lookups.
#include <cstdint>

class Graph {
public:
    Graph();
    ~Graph();

    void SetPointCount(int32_t n);               // n <= 1 leaves no points
    void SetPoint(int32_t i, float x, float y);  // ignored outside [0, count)
    float GetX(int32_t i) const;
    float GetY(int32_t i) const;
    int32_t Count() const { return count; }
    int32_t CachedSegment() const { return cachedSegment; }
    double Evaluate(float x);
    // Pulls the curve towards value at x: the nearer point of the segment moves most.
    void Blend(float x, float value);

    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

private:
    int32_t SegmentFor(float x) const;
    float* points;  // x, y pairs
    int32_t count;
    int32_t cachedSegment;
    float minimumX;
    float maximumX;
};
