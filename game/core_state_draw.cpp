// The root state's background drawing and the spawning of the screens.
#include "game/core_state.h"

void CoreState::Draw() {}

void CoreState::DrawLeave() {}

void CoreState::SpawnNextScreen() {}
