/*
 * Names the root state when it is first entered.
 */
#include "engine/global_top.h"

void GlobalTop::EnterOnce()
{
    SetName("GlobalTop");
}
