/*
 * Resets a message record to empty, unposted and free for reuse.
 */
#include "states/state_message.h"

void StateMessage::Init()
{
    sender = nullptr;
    argument = 0;
    name[0] = '\0';
    arg1 = 0;
    arg2 = 0;
    arg3 = 0;
    priority = kStateMessageUnposted;
    inUse = 0;
}
