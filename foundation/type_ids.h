#pragma once
// Type ids of the engine's node classes: serial x 1,000,000 + family. Managers find their
// children by these (NodeListClass::FindChildByType), so every class keeps its number for good.
#include <cstdint>

typedef uint32_t TypeId;

enum : TypeId {
    kTypeIdNone = 0,  // bare NodeClass / NodeListClass and classes that set none

    // Family 300604: engine components and resources.
    kTypeIdGraphicsEnumerator = 1300604,
    kTypeIdTimerManager = 2300604,
    kTypeIdCameraManager = 3300604,
    kTypeIdMaterialManager = 4300604,
    kTypeIdSceneManager = 5300604,
    kTypeIdParticleManager = 6300604,
    kTypeIdInputManager = 7300604,
    kTypeIdSkyBoxManager = 8300604,
    kTypeIdMessageManager = 9300604,
    kTypeIdScriptManager = 10300604,
    kTypeIdSoundSystem = 11300604,  // component-table entry only; no class
    kTypeIdGameEngine = 12300604,
    kTypeIdKeyboard = 13300604,
    kTypeIdMouse = 14300604,
    kTypeIdHotSpotManager = 15300604,
    kTypeIdActionDef = 16300604,
    kTypeIdCamera = 17300604,
    kTypeIdTexture = 18300604,
    kTypeIdMaterial = 19300604,
    kTypeIdParticleDef = 20300604,

    // Family 180604: sound.
    kTypeIdSoundBuffer = 1180604,
    kTypeIdSoundSample = 2180604,
    kTypeIdSoundManager = 3180604,

    // Family 10704: graphics enumeration and model parts.
    kTypeIdEnumMode = 1010704,
    kTypeIdEnumDevice = 2010704,
    kTypeIdEnumAdapter = 3010704,
    kTypeIdModel = 4010704,
    kTypeIdLight = 5010704,
    kTypeIdGroup = 6010704,
    kTypeIdInstance = 7010704,

    // Family 20704: animation and hot spots.
    kTypeIdAnimInstance = 1020704,
    kTypeIdAnim = 2020704,
    kTypeIdHotSpot = 3020704,

    // Family 161104: engine records and built-in resources.
    kTypeIdQueuedCommand = 1161104,
    kTypeIdBuiltInBlank = 2161104,
};
