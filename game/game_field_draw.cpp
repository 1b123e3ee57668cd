// The field's picture: the scrolling score bands, the bonus popup, the trail as arcs and
// radial joins, the pickups, the head, the centre disc and the energy gauge.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/frame_clock.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/game_field.h"
#include "game/manager_lookups.h"
#include "scene/scene_manager.h"
#include "scene/view_scale.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Packs alpha into the top byte, then red, green and blue. For example, (1, 2, 3, 255) gives
    // 0xFF010203.
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// An 8-bit value of a whole number, negative ones wrapping.
uint8_t Wrap8(int32_t value)
{
    // For example, -1 gives 255 and 300 gives 44.
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

void GameField::QueueQuad(const float* xs, const float* ys, const float* us, const float* vs, uint8_t r, uint8_t g,
                          uint8_t b)
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    float sx, sy;
    // Vertices are given in the field's unscaled layout and scaled here to the current view.
    ViewScale(&sx, &sy);
    // Every quad takes the depth the scene holds at the time of the call, so callers set
    // OverlayDepth first.
    const float z = scene->OverlayDepth * kOverlayDepthScale;
    ScreenVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = ScreenVertex{xs[i] * sx, ys[i] * sy, z, 1.0f - z, Argb(r, g, b, 255), us[i], vs[i]};
    }
    MaterialClass* surface = FindGameMaterial("Surface1.TGA");
    // Two triangles: (0, 1, 2) and (2, 3, 0).
    scene->AddScreenTriangle(&v[0], &v[1], &v[2], surface);
    scene->AddScreenTriangle(&v[2], &v[3], &v[0], surface);
}

void GameField::DrawArc(float cx, float cy, float rIn, float rOut, float a0Deg, float a1Deg, uint8_t r, uint8_t g,
                        uint8_t b)
{
    const float span = a1Deg - a0Deg;
    // Spans of 0.1 degree or less, including reversed ones, draw nothing.
    if (span <= 0.1f) {
        return;
    }
    // A span of 90 degrees gives pieces of 4.5 degrees, and a span of 270 gives pieces of 6.75
    // degrees.
    const int pieces = span <= 180.0f ? 20 : 40;
    const float step = span / static_cast<float>(pieces) * kDegToRad;
    const float a1 = a1Deg * kDegToRad;
    for (float t = a0Deg * kDegToRad; t <= a1; t += step) {
        // The last piece is clamped so it never passes the end angle.
        const float t2 = std::fmin(t + step, a1);
        // Inner t2, inner t, outer t; outer t, outer t2, inner t2.
        const float xs[4] = {cx - std::sin(t2) * rIn, cx - std::sin(t) * rIn, cx - std::sin(t) * rOut,
                             cx - std::sin(t2) * rOut};
        const float ys[4] = {cy + std::cos(t2) * rIn, cy + std::cos(t) * rIn, cy + std::cos(t) * rOut,
                             cy + std::cos(t2) * rOut};
        const float us[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        QueueQuad(xs, ys, us, vs, r, g, b);
    }
}

void GameField::DrawRadialJoin(float radius1, float radius2, float halfWidth, float angleDeg, float joinWidth,
                               uint8_t r, uint8_t g, uint8_t b)
{
    const float high = std::fmax(radius1, radius2);
    const float low = std::fmin(radius1, radius2);
    float x1, y1, x2, y2;
    // The join runs from half a width above the higher radius to half a width below the lower one,
    // and is skipped if either end is hidden.
    if (!PolarToScreen(high + halfWidth, angleDeg, &x1, &y1) || !PolarToScreen(low - halfWidth, angleDeg, &x2, &y2)) {
        return;
    }
    // The vector (300 - y1, x1 - 400) is perpendicular to the line from the screen centre to P1,
    // so the join's width lies across the radius.
    float dx = 300.0f - y1;
    float dy = x1 - 400.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) {
        return;
    }
    // Scaling to half the join width makes the strip joinWidth wide overall.
    dx = dx / length * joinWidth * 0.5f;
    dy = dy / length * joinWidth * 0.5f;
    // (P1 - d, P1 + d, P2 + d) and (P2 + d, P2 - d, P1 - d).
    const float xs[4] = {x1 - dx, x1 + dx, x2 + dx, x2 - dx};
    const float ys[4] = {y1 - dy, y1 + dy, y2 + dy, y2 - dy};
    const float us[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const float vs[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    QueueQuad(xs, ys, us, vs, r, g, b);
}

void GameField::Draw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    const float dt = CurrentFrameTime();
    // Draw the score bands, bonus popup and trail.
    scene->SetTextFlags(kTextFlagLeft);
    scene->SetTextColour(0, 0, 0, 64);
    // Each later drawing step sets its own depth before queueing its pieces.
    scene->OverlayDepth = 500.0f;
    DrawBands();
    DrawBonusPopup();
    DrawTrail();
    // Draw the active pickups.
    for (Pickup& p : pickups) {
        if (p.active != 0) {
            DrawPickup(&p);
        }
    }
    // Draw the player, then the centre and energy gauge.
    DrawPlayer();
    DrawCentreAndGauge(dt);
}

void GameField::DrawBands()
{
    SceneManager* scene = GameScene();
    // Widths are measured on first use. A zero result is measured again each frame until the font
    // gives a positive width.
    if (bandWidths[0] <= 0.0f) {
        bandWidths[0] = static_cast<float>(scene->GetTextWidth(30.0f, 1.0f, "0 | ", false));
    }
    if (bandWidths[1] <= 0.0f) {
        bandWidths[1] = static_cast<float>(scene->GetTextWidth(10.0f, 1.0f, "score", false)) + 20.0f;
    }
    // Scroll the band of scores.
    char text[32];
    std::snprintf(text, sizeof text, "%d - ", score);
    // The score band's spacing only ever widens as longer scores are shown.
    bandWidths[0] = std::fmax(bandWidths[0], static_cast<float>(scene->GetTextWidth(24.0f, 1.0f, text, false)));
    scrollOffsets[0] += 1.0f;
    // Subtracting one band width keeps the offset within a single repeat, so the text appears to
    // scroll endlessly.
    if (scrollOffsets[0] > bandWidths[0]) {
        scrollOffsets[0] -= bandWidths[0];
    }
    // A band without width (no font) would never reach the screen's edge.
    if (bandWidths[0] >= 1.0f) {
        // Drawing starts 200 left of the screen's edge so a band is already in place as it scrolls
        // in.
        for (float x = -(scrollOffsets[0] + 200.0f); x < 820.0f; x += bandWidths[0]) {
            scene->DrawTextLiteral(x, 288.0f, 24.0f, text);
        }
    }
    // Scroll the band of "score" labels.
    scrollOffsets[1] += 2.4f;
    if (scrollOffsets[1] > bandWidths[1]) {
        scrollOffsets[1] -= bandWidths[1];
    }
    if (bandWidths[1] >= 1.0f) {
        for (float x = -(scrollOffsets[1] + 200.0f); x < 820.0f; x += bandWidths[1]) {
            scene->DrawTextLiteral(x, 305.0f, 10.0f, "score");
        }
    }
}

void GameField::DrawBonusPopup()
{
    if (bonusTimer <= 0.00001f) {
        return;
    }
    SceneManager* scene = GameScene();
    // The red value wraps instead of clamping, so a negative sine also gives a bright value: -0.5
    // gives -127, which wraps to 129.
    scene->SetTextColour(Wrap8(static_cast<int32_t>(255.0f * std::sin(12.0f * playTime))), 0, 0, 128);
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d", bonusPoints, bonusCount);
    // The popup slides left as the timer falls. A timer of 1 puts it at x 80, and 0.5 puts it at x
    // -10.
    scene->DrawTextLiteral(bonusTimer * 0.2f * 900.0f - 100.0f, 258.0f, 30.0f, text);
}

void GameField::DrawTrail()
{
    if (histOldest == nullptr) {
        return;
    }
    SceneManager* scene = GameScene();
    const uint8_t r = gameOver != 0 ? 241 : 167;
    const uint8_t b = gameOver != 0 ? 167 : 241;
    const float h = width * 0.5f;
    // Trail angles are shown relative to spin plus the head angle, the same frame PolarToScreen
    // uses.
    const double base = spin + headAngle;
    auto span = [&](double from, double to, float* a0, float* a1) {
        *a0 = static_cast<float>(std::fmod(from - base, 360.0));
        *a1 = static_cast<float>(std::fmod(to - base, 360.0));
        // fmod can return negative values or wrap past 360, so the end angle is lifted a full turn
        // whenever it is not past the start. This keeps each span positive for DrawArc.
        if (*a1 <= *a0) {
            *a1 += 360.0f;
        }
    };
    // Each node draws an arc at its own radius from its angle to the next node's angle, plus a
    // radial join at the next node's angle between the two radii.
    for (HistNode* p = histOldest; p->next != nullptr; p = p->next) {
        const HistNode* n = p->next;
        float a0, a1;
        span(p->angle, n->angle, &a0, &a1);
        const float rIn = p->radius - h + 30.0f - viewOffset;
        const float rOut = p->radius + h + 30.0f - viewOffset;
        // Segments whose inner edge is at or under the cut-off circle are skipped whole.
        if (rIn > 30.0f) {
            scene->OverlayDepth = 210.0f;
            DrawRadialJoin(p->radius, n->radius, h, static_cast<float>(n->angle), width, r, 169, b);
            scene->OverlayDepth = 200.0f;
            DrawArc(400.0f, 300.0f, rIn, rOut, a0, a1, r, 169, b);
        }
    }
    float a0, a1;
    // The last arc runs from the newest node to the head, which has no node of its own yet.
    span(histNewest->angle, headAngle, &a0, &a1);
    const float rIn = histNewest->radius - h + 30.0f - viewOffset;
    if (rIn > 30.0f) {
        DrawArc(400.0f, 300.0f, rIn, histNewest->radius + h + 30.0f - viewOffset, a0, a1, r, 169, b);
    }
}

void GameField::DrawPlayer()
{
    float x, y;
    SceneManager* scene = GameScene();
    if (scene == nullptr || !PolarToScreen(radius, headAngle, &x, &y)) {
        return;
    }
    const uint8_t r = gameOver != 0 ? 241 : 167;
    const uint8_t b = gameOver != 0 ? 167 : 241;
    scene->DrawRotatedSprite(x, y, 5.0f, playerMaterial, 0.0f, 1.0f, r, 169, b, 255, width + 2.0f);
}

void GameField::DrawPickup(Pickup* p)
{
    SceneManager* scene = GameScene();
    float x, y;
    if (scene == nullptr || p == nullptr || !PolarToScreen(p->radius, p->angle, &x, &y)) {
        return;
    }
    float dx = x - 400.0f;
    float dy = y - 300.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    // A type out of range borrows the icon of type 0.
    MaterialClass* icon = iconMaterials[p->type < kPickupTypeCount ? p->type : 0];
    if (p->collected == 0) {
        uint8_t g = 255;
        if (p->type == kPickupDeath) {
            // The cosine term ranges over 0 to 64. Subtracting 65 gives -65 to -1, which wraps to
            // 191 to 255, so the death pickup's surround pulses between pink and white.
            g = Wrap8(static_cast<int32_t>((std::cos(8.0f * playTime) + 1.0f) * 32.0f) - 65);
        }
        // The surround grows as the placement timer falls, from size 0 at 0.5 seconds to 32 at
        // zero.
        scene->DrawRotatedSprite(x, y, 100.0f, surroundMaterial, 0.0f, 1.0f, 255, g, g, 128,
                                 (1.0f - 2.0f * p->timer) * 32.0f);
        scene->DrawRotatedSprite(x, y, 90.0f, icon, dx, dy, 255, 255, 255, 255, 16.0f);
        // The highlight fades out over the last 0.2 seconds of the timer: 0.2 gives alpha 255 and
        // 0.1 gives about 127.
        if (p->timer > 0.0f && p->timer * 5.0f <= 1.0f) {
            scene->DrawRotatedSprite(x, y, 80.0f, highlightMaterial, 0.0f, 1.0f, 255, 255, 255,
                                     static_cast<uint8_t>(static_cast<int32_t>(p->timer * 5.0f * 255.0f)), 16.0f);
        }
        return;
    }
    // A collected pickup's timer starts at 2, so f falls from 1 to 0. The icon shrinks and the
    // surround widens from 32 to 160 while fading from alpha 128.
    const float f = p->timer * 0.5f;
    const uint8_t alpha = static_cast<uint8_t>(static_cast<int32_t>(f * 128.0f));
    scene->OverlayDepth = 120.0f;
    // A collected spawner draws lines to each of its children still active and on screen.
    if (gameOver == 0 && p->type == kPickupSpawner) {
        for (Pickup* child : p->children) {
            float cx, cy;
            if (child != nullptr && child->active != 0 && PolarToScreen(child->radius, child->angle, &cx, &cy)) {
                scene->DrawThickLine(x, y, cx, cy, 6.0f * f, Wrap8(alpha + 128), Wrap8(alpha + 96), 64, alpha, false);
            }
        }
    }
    scene->DrawRotatedSprite(x, y, 100.0f, surroundMaterial, 0.0f, 1.0f, 255, 255, 255, alpha,
                             32.0f + 128.0f * (1.0f - f));
    scene->DrawRotatedSprite(x, y, 90.0f, icon, dx, dy, 255, 255, 255, 255, 16.0f * f);
    // About one frame in twenty, a collected energy pickup sends an effect sprite toward the
    // centre.
    if (paused == 0 && p->type == kPickupEnergy && Random::Unit(0) < 0.05 && g_coreState != nullptr) {
        g_coreState->AddEffect(x, y, 400.0f, 300.0f, 64.0f, 5.0f, 8.0f, icon);
    }
}

void GameField::DrawCentreAndGauge(float dt)
{
    SceneManager* scene = GameScene();
    // Draw the centre, blinking while the energy is low.
    if (paused == 0 && gameOver == 0 && energy < 30.0f) {
        // The cosine term gives 0 to 128, so the centre's green and blue pulse between 127 and
        // 255.
        const uint8_t c = Wrap8(static_cast<int32_t>((std::cos(16.0f * blinkTime) + 1.0f) * 64.0f) + 127);
        scene->DrawRotatedSprite(400.0f, 300.0f, 20.0f, centreMaterial, 0.0f, 1.0f, 255, c, c, 255, -1.0f);
        blinkTime += dt;
    } else {
        scene->DrawRotatedSprite(400.0f, 300.0f, 20.0f, centreMaterial, 0.0f, 1.0f, 255, 255, 255, 255, -1.0f);
        blinkTime = 0.0f;
    }
    if (paused != 0) {
        return;
    }
    // Draw the energy gauge and its value.
    shownEnergy = std::clamp(shownEnergy, 0.0f, 10000.0f);
    scene->OverlayDepth = 10.0f;
    // The red arc runs from 0 to 180 degrees plus one degree per 36 energy; 3600 energy reaches
    // 280 degrees.
    DrawArc(400.0f, 300.0f, 40.0f, 60.0f, 0.0f, 180.0f + shownEnergy / 36.0f, 241, 169, 167);
    scene->OverlayDepth = 8.0f;
    // 10 * (m + 180) is 1800 + 10m degrees, five whole turns past 10m. The marker therefore steps
    // 10 degrees per unit and goes around once per 36 units; 100 energy gives m 28, so 280
    // degrees.
    const int32_t m = static_cast<int32_t>(shownEnergy) % 36;
    DrawArc(400.0f, 300.0f, 50.0f, 60.0f, 10.0f * (m + 180) - 5.0f, 10.0f * (m + 180) + 5.0f, 242, 200, 98);
    // The icon grows by up to 16 while the shown energy lags the real value, reaching full size at
    // a gap of 10.
    const float f = std::clamp(std::fabs(energy - shownEnergy) * 0.1f, 0.0f, 1.0f);
    scene->DrawRotatedSprite(400.0f, 300.0f, 2.0f, iconMaterials[kPickupEnergy], 0.0f, 1.0f, 255, 255, 255, 255,
                             48.0f + 16.0f * f);
    scene->OverlayDepth = 2.0f;
    scene->SetTextColour(0, 0, 0, 255);
    scene->SetTextFlags(kTextFlagCentre);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", energy);
    scene->DrawTextLiteral(400.0f, 297.0f, 9.0f, text);
}
