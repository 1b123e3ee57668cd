/*
 * Asks the player for a name. EnterOnce seeds the buffer with "Player" and starts the keyboard's
 * text entry on it. Main polls the keyboard each frame: an accepted entry other than "Invalid
 * Name" becomes the player name and returns 0. A refused entry puts "Invalid Name" in the buffer,
 * and entry restarts whenever the keyboard is idle. Draw shows the pulse ring, a prompt and the
 * keyboard's current edit text.
 */
#include "game/name_entry_state.h"

#include "foundation/frame_clock.h"
#include "foundation/strings.h"
#include "game/game_input.h"
#include "game/manager_lookups.h"
#include "input/keyboard.h"
#include "scene/scene_manager.h"

namespace {

constexpr const char* kRefusedName = "Invalid Name";
// This length is passed to BeginTextEntry at both places where entry starts, so a restarted entry
// has the same limit.
constexpr int32_t kNameEntryLength = 30;  // 29 characters and the terminator

}  // namespace

InitState::InitState()
{
    SetName("InitState");
}

void InitState::EnterOnce()
{
    StrCopyN(name, "Player", kPlayerNameSize);
    if (KeyboardClass* keyboard = GameKeyboard()) {
        keyboard->BeginTextEntry(name, kNameEntryLength, -1, 0.0f);
    }
    centre = FindGameMaterial("Centre.tga");
    pulse = 0.0f;
    if (g_coreState != nullptr) {
        g_coreState->smallLogoOn = 1;
    }
}

int32_t InitState::Main()
{
    KeyboardClass* keyboard = GameKeyboard();
    if (keyboard == nullptr) {
        return -1;
    }
    const bool keyPressed = keyboard->anyKeyPressed != 0;
    if (keyboard->finished != 0) {
        // An entry that finished without acceptance, or one typed as the refused text itself,
        // falls through. The buffer is overwritten with "Invalid Name", and the restart below
        // offers that text for the player to replace.
        if (keyboard->accepted != 0 && !StrEqual(keyboard->editText, kRefusedName)) {
            if (g_coreState != nullptr) {
                g_coreState->PlaySound(kSoundMenuAccept);
                g_coreState->SetPlayerName(keyboard->editText);
            }
            // This is the only path that returns 0; every other path returns -1, as the other
            // states do while they continue.
            return 0;
        }
        StrCopyN(name, kRefusedName, kPlayerNameSize);
    } else if (keyPressed && g_coreState != nullptr) {
        g_coreState->PlaySound(kSoundMenuAccept);
    }
    // Whenever the keyboard is idle, including just after a refused entry, editing restarts from
    // the buffer.
    if (keyboard->active == 0) {
        keyboard->BeginTextEntry(name, kNameEntryLength, -1, 0.0f);
    }
    if (keyPressed) {
        pulse = 0.0f;
    }
    return -1;
}

void InitState::Draw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    // This inlines the same pulse as DrawCentrePulse: the phase wraps at 2 seconds, the ring fades
    // from alpha 128 to 0, and its last argument grows from 128 to 384.
    pulse += CurrentFrameTime();
    if (pulse > 2.0f) {
        pulse -= 2.0f;
    }
    const float p = pulse * 0.5f;
    scene->DrawRotatedSprite(400.0f, 300.0f, 50.0f, centre, 0.0f, 1.0f, 255, 255, 255,
                             static_cast<uint8_t>(static_cast<int32_t>(128.0f - 128.0f * p)), 128.0f + 256.0f * p);
    scene->DrawRotatedSprite(400.0f, 300.0f, 20.0f, centre, 0.0f, 1.0f, 255, 255, 255, 255, -1.0f);
    scene->SetTextColour(32, 32, 32, 128);
    scene->SetTextFlags(kTextFlagCentre);
    scene->OverlayDepth = 10.0f;
    scene->DrawTextLiteral(400.0f, 280.0f, 14.0f, "Enter Name");
    const KeyboardClass* keyboard = GameKeyboard();
    if (keyboard != nullptr) {
        scene->DrawTextLiteral(400.0f, 300.0f, 24.0f, keyboard->editText);
    }
}
