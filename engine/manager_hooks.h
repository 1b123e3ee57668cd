#pragma once
// The managers built above the engine library (camera, materials, scene, particles, input, sky
// box, sound) are made, driven and torn down by the engine at fixed points of its life. Each
// manager's library fills its slots in g_managerHooks; the program installs them before it
// builds the engine, so the engine library never links upward. A null slot is skipped, which
// is also how engine tests run without the managers.
#include <cstdint>
#include <type_traits>

#include "platform/d3d8/d3d8.h"

class GameEngine;
class NodeClass;
class InstanceClass;

// Creation order of the managers that join from above; the engine adds them as children in
// this order and kills them in this order at shutdown.
enum ManagerSlot : int32_t {
    kCameraSlot,
    kMaterialSlot,
    kSceneSlot,
    kParticleSlot,
    kInputSlot,
    kSkyBoxSlot,
    kSoundSlot,
    kManagerSlotCount
};

struct ManagerHooks {
    // Makes the manager, stores it in the engine's field and returns it for the child list
    // (null when it could not be made).
    NodeClass* (*create)(GameEngine& engine);
    // Sets the manager's global once every manager is a child of the engine.
    void (*publish)(GameEngine& engine);
    // Registers the manager's script blocks with the engine's Script Manager.
    void (*registerBlocks)(GameEngine& engine);
    // Clears the engine's field and the manager's global after the manager was deleted.
    void (*forget)(GameEngine& engine);
};

struct ManagerHookTable {
    ManagerHooks managers[kManagerSlotCount];

    // Device creation: the chosen display mode's back-buffer format.
    void (*displayFormatChosen)(GameEngine& engine, D3DFORMAT format);
    // Graphics start-up, once the device exists.
    void (*makeBlankMaterials)(GameEngine& engine);
    void (*setMouseWindowed)(GameEngine& engine, bool windowed);
    void (*startSound)(GameEngine& engine);

    // Around a device re-creation.
    void (*releaseDeviceTextures)(GameEngine& engine);
    void (*releaseModelDeviceObjects)(GameEngine& engine);
    void (*releaseInputDevices)(GameEngine& engine);
    void (*restoreDeviceTextures)(GameEngine& engine);
    void (*restoreModelDeviceObjects)(GameEngine& engine);
    void (*reacquireInputDevices)(GameEngine& engine);

    // The frame, in its order.
    D3DCOLOR (*clearColour)(GameEngine& engine);
    // The managers' steps take the frame time from foundation/frame_clock.h.
    void (*updateCamera)(GameEngine& engine);
    void (*updateInput)(GameEngine& engine);
    void (*drawInput)(GameEngine& engine);
    void (*dispatchInputEvents)(GameEngine& engine);
    void (*skyBoxFog)(GameEngine& engine);
    void (*skyBoxRender)(GameEngine& engine);
    void (*updateParticles)(GameEngine& engine);
    void (*flushScene)(GameEngine& engine);

    // A model instance is about to be deleted: whatever still points at it lets go.
    void (*instanceGone)(GameEngine& engine, InstanceClass* instance);
};

extern ManagerHookTable g_managerHooks;

// Calls one hook when a manager filled it.
template <class... Args>
void CallHook(void (*hook)(GameEngine&, Args...), GameEngine& engine, std::type_identity_t<Args>... args)
{
    if (hook != nullptr) {
        hook(engine, args...);
    }
}

// Calls one per-manager hook of every manager that was made.
void CallManagerHooks(void (*ManagerHooks::*slot)(GameEngine&), GameEngine& engine, NodeClass* const* madeManagers);
