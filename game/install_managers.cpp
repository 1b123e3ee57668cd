#include "game/install_managers.h"

#include "engine/manager_joins.h"

void InstallManagers() {}
