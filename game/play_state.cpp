/*
 * Runs one game on a heap GameField that EnterOnce creates and that LeaveOnce or the destructor
 * deletes. EnterOnce loads the materials, builds the field and fades the music out. Enter waits
 * for silence before starting the game track. Main updates the field every frame, eases the help
 * panel and, once the game is over, calls FinishGame until it returns 0. FinishGame waits for the
 * track to fade, then stores a qualifying score and spawns a highlighted ScoresState child.
 * OnMessage turns movement actions into field commands only while unpaused, and runs the
 * three-item pause menu and the help panel while paused.
 */
#include "game/play_state.h"

#include <cmath>
#include <new>

#include "foundation/message_manager.h"
#include "game/core_state.h"
#include "game/game_input.h"
#include "game/manager_lookups.h"
#include "game/menu_state.h"
#include "game/scores_state.h"
#include "input/action_def.h"
#include "input/input_event.h"
#include "input/input_manager.h"
#include "scene/scene_manager.h"

namespace {

// The indices are what OnMessage acts on: 0 leaves, 1 opens the help and 2 resumes. The default
// selection of 2 is therefore Continue.
constexpr const char* kPauseItems[3] = {"Quit", "Controls", "Continue"};
// The help panel's offset when open, and the share of the way it slides each frame.
constexpr float kHelpSlideOpen = 512.0f;
// Each frame closes 20% of the remaining gap. From 0 toward 512 that gives 102.4, then 184.3, and
// so on; the help text, which needs more than 510, appears after 25 frames.
constexpr float kHelpSlideEase = 0.2f;

}  // namespace

PlayState::PlayState()
{
    SetName("PlayState");
}

PlayState::~PlayState()
{
    // LeaveOnce nulls field after deleting it, so this second delete never frees it twice; it also
    // covers a state destroyed without LeaveOnce.
    delete field;
}

void PlayState::EnterOnce()
{
    centre = FindGameMaterial("Centre.tga");
    controls = FindGameMaterial("Controls.tga");
    for (uint32_t type = 0; type < kPickupTypeCount; ++type) {
        icons[type] = FindGameMaterial(PickupIconName(type));
    }
    pausePulse = 0.0f;
    pauseSelection = 2;
    helpShown = 0;
    helpSlide = 0.0f;
    // If allocation fails, field stays null: Main then returns 0 at once, and OnMessage and Draw
    // skip all field work.
    field = new (std::nothrow) GameField;
    if (field == nullptr) {
        LogErrorLine("Game field cannot be allocated");
        return;
    }
    field->SetRates(1.0f, 10.0f);
    field->Start(50.0f, 1.0, 500.0f);
    // The first game of a run waits, paused, under the help, so that the controls are read first.
    if (g_coreState != nullptr && g_coreState->firstGame != 0) {
        g_coreState->firstGame = 0;
        field->TogglePause();
        helpShown = 1;
    }
    gameOverHandled = 0;
    newScorePosition = -1;
    // Enter starts the game's track once the menu's music has faded out.
    FadeMusicTo(0.0f);
}

int32_t PlayState::Enter()
{
    // This returns -1 each frame until the volume has dropped below 0.01, and returns 0 only after
    // the game track has been started.
    if (CurrentMusicVolume() >= 0.01f) {
        return -1;
    }
    ReplaceMusic("Track0.mp3", true);
    FadeMusicTo(1.0f);
    return 0;
}

int32_t PlayState::Main()
{
    if (field == nullptr) {
        return 0;
    }
    // The field goes on under the scores screen; the rest waits until it is gone.
    field->Update();
    if (HasRunningChild()) {
        return -1;
    }
    // The target is 512 while the help is shown and 0 otherwise, so the panel also slides shut
    // after it is closed.
    helpSlide += ((helpShown != 0 ? kHelpSlideOpen : 0.0f) - helpSlide) * kHelpSlideEase;
    if (field->IsGameOver()) {
        return FinishGame();
    }
    // The help belongs to the pause: resuming play closes it.
    if (field->IsPaused() == 0) {
        helpShown = 0;
    }
    return -1;
}

int32_t PlayState::FinishGame()
{
    // Scoring happens once. Later calls return 0, including the first Main after a scores child
    // has left, or the frame after this one when no child was spawned.
    if (gameOverHandled != 0) {
        return 0;
    }
    // The menu's music starts only once the game's track is silent.
    if (CurrentMusicVolume() > 0.001f) {
        FadeMusicTo(0.0f);
        return -1;
    }
    gameOverHandled = 1;
    const int32_t score = field->GetScore();
    const int32_t position =
        g_coreState != nullptr && score > 0 ? g_coreState->FindScorePosition(static_cast<uint32_t>(score)) : -1;
    newScorePosition = position;
    pauseSelection = 2;
    ReplaceMusic("Menu.mp3", false);
    FadeMusicTo(1.0f);
    StartMusic();
    // A position of 0 or more is only computed when g_coreState is non-null, so the dereference
    // here depends on that check.
    if (position >= 0 && g_coreState->InsertScore(static_cast<uint32_t>(score))) {
        // The position is 0-based, so 1 is added for the log, as ScoresState does on screen.
        LogLine("New high score : %d at position %d", score, position + 1);
        ScoresState* scores = new (std::nothrow) ScoresState;
        if (scores != nullptr) {
            scores->highlight = position;
            SpawnOrDelete(scores, true, false);
        }
    }
    // This returns -1 even after scoring; the next call returns 0 through the gameOverHandled
    // check.
    return -1;
}

void PlayState::LeaveOnce()
{
    delete field;
    field = nullptr;
}

void PlayState::OnMessage(StateMessage* msg)
{
    const InputEvent* event = InputEventOf(msg);
    // With no field, every message goes to BaseState, as it does for non-input messages and while
    // a child runs.
    if (event == nullptr || HasRunningChild() || field == nullptr) {
        BaseState::OnMessage(msg);
        return;
    }
    const bool paused = field->IsPaused() != 0;
    switch (event->id) {
    case kActionUp:
        if (!paused) {
            field->SetCommand(kFieldOutward);
        }
        break;
    case kActionDown:
        if (!paused) {
            field->SetCommand(kFieldInward);
        }
        break;
    case kActionHold:
        if (!paused) {
            field->SetCommand(kFieldHold);
        }
        break;
    case kActionSpawn:
        if (!paused) {
            field->SetCommand(kFieldSpawn);
        }
        break;
    case kActionEnter:
        // Enter does nothing while the help is open or while play is running; Cancel is what
        // closes the help.
        if (paused && helpShown == 0) {
            PlayRootSound(kSoundMenuAccept);
            if (pauseSelection == 0) {
                RequestLeave();
            } else if (pauseSelection == 1) {
                helpShown = 1;
            } else {
                field->TogglePause();
            }
        }
        break;
    // After game over, Cancel leaves. Otherwise it resets the pause selection to Continue and then
    // closes an open help, or toggles the pause, so the same key both pauses and resumes.
    case kActionCancel:
        PlayRootSound(kSoundMenuBack);
        if (field->IsGameOver() != 0) {
            RequestLeave();
        } else {
            pauseSelection = 2;
            if (helpShown != 0) {
                helpShown = 0;
            } else {
                field->TogglePause();
            }
        }
        break;
    case kActionMenuUp:
        if (paused && pauseSelection > 0) {
            PlayRootSound(kSoundBoop);
            --pauseSelection;
        }
        break;
    case kActionMenuDown:
        // The selection is clamped to 0..2, and the boop plays only when it moved.
        if (paused && pauseSelection < 2) {
            ++pauseSelection;
            PlayRootSound(kSoundBoop);
        }
        break;
    default:
        break;
    }
}

void PlayState::Draw()
{
    SceneManager* scene = GameScene();
    if (HasRunningChild() || field == nullptr || scene == nullptr) {
        return;
    }
    field->Draw();
    // The pause menu is hidden once the game is over, even if the field is still paused.
    if (field->IsGameOver() == 0 && field->IsPaused() != 0) {
        DrawPauseMenu();
    }
    // The controls sprite appears as soon as the slide passes 1, while the text waits for a nearly
    // full 510 of 512.
    if (helpSlide > 1.0f) {
        scene->DrawRotatedSprite(400.0f, 300.0f, 2.0f, controls, 0.0f, 1.0f, 255, 255, 255, 255, helpSlide);
    }
    if (helpSlide > 510.0f) {
        DrawHelp();
    }
}

void PlayState::DrawPauseMenu()
{
    SceneManager* scene = GameScene();
    scene->SetTextFlags(kTextFlagCentre);
    scene->OverlayDepth = 10.0f;
    DrawCentrePulse(centre, &pausePulse);
    DrawMenuItems(kPauseItems, pauseSelection, stateTimer);
}

void PlayState::DrawHelp()
{
    SceneManager* scene = GameScene();
    scene->SetTextColour(32, 32, 32, 128);
    scene->OverlayDepth = 1.0f;
    scene->SetTextFlags(kTextFlagCentre);
    scene->DrawTextLiteral(400.0f, 100.0f, 24.0f, "Aim");
    scene->DrawTextLiteral(400.0f, 120.0f, 12.0f, "Beat the high score.");
    scene->DrawTextLiteral(400.0f, 140.0f, 12.0f, "Gain points by moving away from the centre, pick up energy");
    scene->DrawTextLiteral(400.0f, 160.0f, 12.0f, "and power ups to keep yourself going. Don't run into yourself");
    scene->DrawTextLiteral(400.0f, 180.0f, 12.0f, "or the obstacles");
    scene->DrawTextLiteral(300.0f, 250.0f, 24.0f, "Controls");
    scene->DrawTextLiteral(500.0f, 250.0f, 24.0f, "Pickups");

    // Each row pairs an action looked up by name with its label; the separator puts a "-" at x 300
    // between them, and the pause row has none.
    const struct {
        float y;
        const char* action;
        const char* label;
        bool separator;
    } rows[] = {
        {270.0f, "up", "Outward", true},
        {290.0f, "down", "Inward", true},
        {310.0f, "hold", "Hold", true},
        {330.0f, "spawn", "Spawn Pickup", true},
        {350.0f, "cancel", "Toggle Pause", false},
    };
    const InputManager* input = GameInput();
    for (const auto& row : rows) {
        if (row.separator) {
            scene->SetTextFlags(kTextFlagCentre);
            scene->DrawTextLiteral(300.0f, row.y, 18.0f, "-");
        }
        // Without an input manager, or for an action that is not found, only the separator is
        // drawn for that row.
        const ActionDef* action = input != nullptr ? input->FindAction(row.action) : nullptr;
        if (action == nullptr) {
            continue;
        }
        scene->SetTextFlags(kTextFlagRight);
        scene->DrawTextLiteral(290.0f, row.y, 18.0f, row.label);
        scene->SetTextFlags(kTextFlagLeft);
        scene->DrawTextLiteral(310.0f, row.y, 18.0f, action->bindingText);
    }
    scene->SetTextFlags(kTextFlagLeft);
    for (uint32_t type = 0; type < kPickupTypeCount; ++type) {
        // The pickup icons and names go down in 20-unit steps, and each icon sits 10 below its
        // name's y.
        scene->DrawRotatedSprite(450.0f, 280.0f + 20.0f * type, 1.0f, icons[type], 0.0f, 1.0f, 255, 255, 255, 255,
                                 16.0f);
        scene->DrawTextLiteral(470.0f, 270.0f + 20.0f * type, 18.0f, PickupDisplayName(type));
    }
}
