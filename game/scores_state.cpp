/*
 * Shows the high-score table that g_coreState holds. Draw advances a reveal count by 10 per second
 * and draws that many rows, up to the table's size, centred around y 300. The creator may set
 * highlight to a 0-based row before spawning the state; it then adds a banner and a bar behind
 * that row. Enter or Cancel leaves the state.
 */
#include "game/scores_state.h"

#include <algorithm>
#include <cstdio>

#include "foundation/frame_clock.h"
#include "game/core_state.h"
#include "game/game_input.h"
#include "game/manager_lookups.h"
#include "input/input_event.h"
#include "scene/scene_manager.h"

ScoresState::ScoresState()
{
    SetName("ScoresState");
}

void ScoresState::OnMessage(StateMessage* msg)
{
    const InputEvent* event = InputEventOf(msg);
    if (event == nullptr || HasRunningChild()) {
        BaseState::OnMessage(msg);
        return;
    }
    if (event->id == kActionEnter || event->id == kActionCancel) {
        PlayRootSound(kSoundMenuBack);
        RequestLeave();
    }
}

void ScoresState::Draw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr || g_coreState == nullptr) {
        return;
    }
    scene->SetTextFlags(kTextFlagCentre);
    scene->SetTextColour(0, 0, 0, 128);
    scene->DrawTextLiteral(400.0f, 10.0f, 24.0f, "High Scores");
    scene->OverlayDepth = 5.0f;
    reveal += 10.0f * CurrentFrameTime();
    const int32_t n = g_coreState->CountScores();
    // Rows are 20 apart, so starting at 300 - 10n centres them: 10 rows start at 200 and the last
    // sits at 380.
    const float top = 300.0f - 10.0f * n;
    char text[48];
    if (highlight >= 0) {
        std::snprintf(text, sizeof text, "New Top Score - Position %d", highlight + 1);
        scene->DrawTextLiteral(400.0f, 30.0f, 10.0f, text);
        // The bar is drawn at once, before the reveal has reached its row.
        scene->DrawRect(0.0f, top - 2.0f + 20.0f * highlight, 800.0f, 20.0f, 167, 169, 241, 255, false);
    }
    // The reveal count is truncated, so after 0.35 s, 3.5 becomes 3 rows.
    const int32_t shown = std::min(n, static_cast<int32_t>(reveal));
    for (int32_t i = 0; i < shown; ++i) {
        const HighScoreEntry* entry = g_coreState->GetScoreEntry(i);
        if (entry == nullptr) {
            continue;
        }
        const float y = top + 20.0f * i;
        scene->SetTextColour(0, 0, 0, 128);
        scene->SetTextFlags(kTextFlagRight);
        scene->DrawTextLiteral(380.0f, y, 18.0f, entry->name);
        scene->SetTextFlags(kTextFlagLeft);
        std::snprintf(text, sizeof text, "%u", entry->score);
        scene->DrawTextLiteral(420.0f, y, 18.0f, text);
        scene->SetTextFlags(kTextFlagCentre);
        // The rank colour loses 6.4 red and gains 6.4 blue per row: row 0 is (255, 192, 0), and
        // row 10 is (191, 192, 64).
        scene->SetTextColour(static_cast<uint8_t>(static_cast<int32_t>(255.0f - 6.4f * i)), 192,
                             static_cast<uint8_t>(static_cast<int32_t>(6.4f * i)), 64);
        std::snprintf(text, sizeof text, "%d", i + 1);
        scene->DrawTextLiteral(400.0f, y - 2.0f, 22.0f, text);
    }
}
