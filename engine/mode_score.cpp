/*
 * Scores display modes: BaseModeScore gives a device its starting score from its caps and type,
 * and FailedCriteria counts the enabled search criteria one mode misses, for the caller to turn
 * into penalties.
 */
#include "engine/mode_score.h"

#include "engine/display_formats.h"

float BaseModeScore(const D3DCAPS8& caps, D3DDEVTYPE deviceType, float adapterPenalty)
{
    // The caps terms are small beside 200, so the penalty and the device type weigh most: a HAL
    // device with 8 lights, 8 blend stages and 2048-texel textures, penalised 5, gets 195 + 0.8 +
    // 0.8 + 2 + 2 + 4, about 204.6, before the smaller terms.
    float score = 200.0f - adapterPenalty;
    score += 0.1f * static_cast<float>(caps.MaxActiveLights);
    score += 0.1f * static_cast<float>(caps.MaxTextureBlendStages);
    score += 0.001f * static_cast<float>(caps.MaxSimultaneousTextures);
    score += static_cast<float>(caps.MaxTextureHeight) / 1024.0f;
    score += static_cast<float>(caps.MaxTextureWidth) / 1024.0f;
    score += static_cast<float>(caps.MaxPrimitiveCount) / 65536.0f;
    if (deviceType == D3DDEVTYPE_REF) {
        score += 2.0f;
    } else if (deviceType == D3DDEVTYPE_HAL) {
        score += 4.0f;
    } else if (deviceType == D3DDEVTYPE_SW) {
        score -= 1.0f;
    }
    score += static_cast<float>(caps.MaxTextureRepeat) / 1024.0f;
    return score;
}

namespace {

// True when the depth format lacks the stencil asked for: 0 wants one of four stencil-free
// formats, while 1, 4 and 8 each want their one matching format; any other value never fails.
bool StencilFails(uint32_t wanted, D3DFORMAT depth)
{
    switch (wanted) {
    case 0:
        return depth != D3DFMT_D16_LOCKABLE && depth != D3DFMT_D32 && depth != D3DFMT_D24X8 && depth != D3DFMT_D16;
    case 1:
        return depth != D3DFMT_D15S1;
    case 4:
        return depth != D3DFMT_D24X4S4;
    case 8:
        return depth != D3DFMT_D24S8;
    default:
        return false;
    }
}

}  // namespace

// Each enabled flag adds at most one failure; a colour or depth wish below 16 bits always fails,
// and a refresh rate of 0 never fails the refresh limits. A search for 800 by 600 against a 1024
// by 768 mode returns 2.
int FailedCriteria(const GraphicsConfig& s, const ModeFacts& m)
{
    int failed = 0;
    if ((s.flags & kConfigWidth) && m.width != s.width) {
        ++failed;
    }
    if ((s.flags & kConfigHeight) && m.height != s.height) {
        ++failed;
    }
    if ((s.flags & kConfigColourBits) && (s.colourBits < 16 || FormatBits(m.format) != s.colourBits)) {
        ++failed;
    }
    if ((s.flags & kConfigWindowed) && !m.canRenderWindowed) {
        ++failed;
    }
    if ((s.flags & kConfigAlphaBlend) && m.format != D3DFMT_A1R5G5B5 && m.format != D3DFMT_A4R4G4B4 &&
        m.format != D3DFMT_A8R8G8B8) {
        ++failed;
    }
    if ((s.flags & kConfigAlphaTexture) && (m.textureCaps & D3DPTEXTURECAPS_ALPHA) == 0) {
        ++failed;
    }
    if ((s.flags & kConfigSpecular) && (m.shadeCaps & D3DPSHADECAPS_SPECULARGOURAUDRGB) == 0) {
        ++failed;
    }
    if ((s.flags & kConfigDepthBits) && (s.depthBits < 16 || FormatBits(m.depthFormat) != s.depthBits)) {
        ++failed;
    }
    if ((s.flags & kConfigStencilBits) && StencilFails(s.stencilBits, m.depthFormat)) {
        ++failed;
    }
    if ((s.flags & kConfigMinRefresh) && m.refreshRate >= 1 && static_cast<uint32_t>(m.refreshRate) < s.minRefresh) {
        ++failed;
    }
    if ((s.flags & kConfigMaxRefresh) && m.refreshRate >= 1 && static_cast<uint32_t>(m.refreshRate) > s.maxRefresh) {
        ++failed;
    }
    return failed;
}
