/*
 * Runs the start-up screen as a stage machine in which Main moves stage from the logo fade-in (0)
 * to the pack load (1), the game script (2), and the hold and fade-out (3). Main returns -1 to
 * stay in the state and 0 once the logo has faded out. Draw reads the same stage and logoAlpha to
 * choose what to show: the logo in every stage, the progress bar only while the pack loads, and
 * the notice only in the last stage. EnterOnce resets the fields and sets the fog, which LeaveOnce
 * clears.
 */
#include "game/startup_state.h"

#include "engine/path_record.h"
#include "game/core_state.h"
#include "game/manager_lookups.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "scene/scene_manager.h"

const char kMakerNotice[] = "Quorvex - built on an engine of its own - 2026";
// sizeof counts the terminating null, so 47 bytes is 46 characters; a notice of any other length
// stops the build here.
static_assert(sizeof kMakerNotice == 47, "the notice is one line of 46 characters");

namespace {

constexpr char kLogoFile[] = "Thornquillery.tga";
constexpr float kBarLeft = 185.0f;
constexpr float kBarWidth = 432.0f;

}  // namespace

StartupState::StartupState()
{
    SetName("StartupState");
}

MaterialClass* StartupState::FindLogo()
{
    MaterialClass* logo = FindGameMaterial(kLogoFile);
    if (logo != nullptr) {
        // Applied on each lookup, so whichever material now carries this name fades by the
        // sprite's alpha.
        logo->blendMode = kBlendAlpha;
    }
    return logo;
}

void StartupState::EnterOnce()
{
    StartMusic();
    if (SceneManager* scene = GameScene()) {
        scene->SetFog(255, 255, 255, 3, 300.0f, 8000.0f);
    }
    if (MaterialClass* logo = FindLogo()) {
        // Group 2 keeps it through the pack load, which purges only its own group (a pack of
        // every group takes it all the same, so it is never held past this frame).
        logo->group = 2;
    }
    logoAlpha = 0;
    stage = 0;
    packEntries = 0;
}

int32_t StartupState::Main()
{
    switch (stage) {
    case 0:
        // After stateTimer passes 2, logoAlpha rises 2 a call: 127 calls reach 254, and the 128th
        // reaches 256, which is clamped to 255 and starts the pack load.
        if (stateTimer > 2.0f) {
            logoAlpha += 2;
            if (logoAlpha >= 255) {
                logoAlpha = 255;
                MaterialManager* materials = GameMaterials();
                // packEntries of 0, which is also the result with no material manager, keeps Draw
                // from drawing the progress bar.
                packEntries = materials != nullptr ? static_cast<int32_t>(materials->BeginLoadPak("Graphics.Pak")) : 0;
                stage = 1;
            }
        }
        return -1;
    case 1:
        // Stage 1 lasts until LoadPakStep gives true; without a material manager it goes straight
        // to the script.
        if (GameMaterials() == nullptr || GameMaterials()->LoadPakStep()) {
            stage = 2;
        }
        return -1;
    case 2:
        RunGameScript(kPathScripts, "Main.dat");
        if (g_coreState != nullptr) {
            g_coreState->LoadGameResources();
        }
        stage = 3;
        return -1;
    default:
        // Stage 3 shows the notice until stateTimer passes 8, then logoAlpha falls 2 a call;
        // reaching 0 returns 0 and ends the state.
        if (stateTimer > 8.0f) {
            logoAlpha -= 2;
            if (logoAlpha <= 0) {
                logoAlpha = 0;
                return 0;
            }
        }
        return -1;
    }
}

void StartupState::LeaveOnce()
{
    if (SceneManager* scene = GameScene()) {
        scene->fogColour = 0;
    }
    if (g_coreState != nullptr) {
        g_coreState->backgroundOn = 1;
        g_coreState->RestartTimer();
    }
}

void StartupState::DrawProgressBar(uint8_t alpha) const
{
    SceneManager* scene = GameScene();
    // packEntryIndex is compared with the first entry of each cell: with 300 entries there are 108
    // cells 4 units apart, cell 1 starts at entry 2 (300/108 rounded down) and cell 107 at entry
    // 297.
    const int32_t next = GameMaterials()->packEntryIndex;
    const int32_t cells = packEntries < kMaxProgressCells ? packEntries : kMaxProgressCells;
    const float pitch = kBarWidth / static_cast<float>(cells);
    for (int32_t i = 0; i < cells; ++i) {
        // A cell is done once the first entry it stands for is (one entry a cell when few).
        const int64_t first = static_cast<int64_t>(i) * packEntries / cells;
        // Done cells draw black (0) and pending ones light grey (225); with 5 entries there are 5
        // cells, each 86.4 units apart and standing for one entry.
        const uint8_t grey = first <= next ? 0 : 225;
        scene->DrawRect(kBarLeft + pitch * static_cast<float>(i), 520.0f, pitch - 2.0f, 10.0f, grey, grey, grey, alpha,
                        false);
    }
}

void StartupState::Draw()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    // Main keeps logoAlpha within 0..255, so the cast keeps its value.
    const uint8_t alpha = static_cast<uint8_t>(logoAlpha);
    scene->DrawSprite(144.0f, 44.0f, 2.0f, FindLogo(), 255, 255, 255, alpha, 0, -1.0f);
    scene->OverlayDepth = 1.0f;
    if (stage == 1 && packEntries > 0 && GameMaterials() != nullptr) {
        DrawProgressBar(alpha);
    }
    if (stage == 3) {
        scene->SetTextFlags(kTextFlagCentre);
        scene->SetTextColour(192, 192, 192, 255);
        scene->DrawTextLiteral(400.0f, 580.0f, 15.0f, kMakerNotice);
    }
}
