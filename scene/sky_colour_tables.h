/*
 * Colours of the sky for each whole hour, indexed 0 to 23, each row giving the sun, horizon and
 * zenith colour; the first four and last three rows share the night colours and hours 9 to 15
 * share the midday ones.
 */
#pragma once
// The sky's colours through the day, one row per hour: sun, horizon and zenith.
#include "scene/sky_box_manager.h"

// The components fill the 0 to 255 range and are held in SkyColour's int32_t fields.
struct SkyHourColours {
    SkyColour sun;
    SkyColour horizon;
    SkyColour zenith;
};

constexpr SkyHourColours kNight = {{8, 7, 23}, {24, 17, 43}, {8, 7, 23}};
constexpr SkyHourColours kMidday = {{255, 255, 255}, {240, 255, 255}, {53, 95, 255}};

// Only whole hours in 0 to 23 are valid indices; the table itself does no wrapping or blending
// between hours.
constexpr SkyHourColours kSkyHours[24] = {
    kNight,
    kNight,
    kNight,
    kNight,
    {{77, 26, 63}, {24, 17, 63}, {22, 45, 70}},
    {{135, 64, 39}, {97, 64, 63}, {28, 68, 112}},
    {{223, 175, 99}, {200, 182, 133}, {34, 91, 154}},
    {{244, 235, 174}, {240, 220, 178}, {53, 95, 200}},
    {{255, 255, 240}, {240, 255, 255}, {53, 95, 255}},
    kMidday,
    kMidday,
    kMidday,
    kMidday,
    kMidday,
    kMidday,
    kMidday,
    {{255, 255, 240}, {240, 255, 255}, {53, 95, 255}},
    {{244, 235, 174}, {240, 220, 178}, {27, 58, 171}},
    {{223, 175, 99}, {200, 182, 133}, {24, 41, 102}},
    {{135, 64, 39}, {97, 64, 63}, {21, 32, 71}},
    {{77, 26, 63}, {24, 17, 43}, {13, 19, 39}},
    kNight,
    kNight,
    kNight,
};
