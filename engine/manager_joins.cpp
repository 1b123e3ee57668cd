#include "engine/manager_joins.h"

ManagerJoins g_managerJoins = {};
