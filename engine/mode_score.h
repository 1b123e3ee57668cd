#pragma once
// The fitness of one display mode against the mode-search criteria.
#include "engine/graphics_config.h"
#include "platform/types/d3d8_types.h"

// What the criteria look at in one mode and its device.
struct ModeFacts {
    int width;
    int height;
    int refreshRate;
    D3DFORMAT format;
    D3DFORMAT depthFormat;
    bool canRenderWindowed;
    DWORD textureCaps;
    DWORD shadeCaps;
};

// 200 less the adapter's penalty, plus what the device's caps are worth.
float BaseModeScore(const D3DCAPS8& caps, D3DDEVTYPE deviceType, float adapterPenalty);

// How many of the search's enabled criteria the mode fails (each costs 10 points).
int FailedCriteria(const GraphicsConfig& search, const ModeFacts& mode);

constexpr float kCriterionPenalty = 10.0f;
constexpr float kAdapterPenaltyStep = 5.0f;
