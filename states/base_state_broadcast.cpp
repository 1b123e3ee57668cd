// State messages: posting through the tree by name, by channel or to all, the per-state
// queue and its once-a-frame hand-over to OnMessage, channels and the sender's message paths.
#include <cstring>

#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "states/base_state.h"
#include "states/state_debug.h"

namespace {

// Keeps a state that broadcasts without end from overflowing its pressure count.
constexpr int32_t kBroadcastPressureCeiling = 1 << 30;

bool IsChannelName(const char* channel)
{
    return channel != nullptr && channel[0] != '\0';
}

}  // namespace

bool BaseState::SendRecord(const char* target, const char* channel, StateMessage* msg)
{
    if (broadcastPressure < kBroadcastPressureCeiling) {
        broadcastPressure += 2;
    }
    // A state that sends every frame (an input event while a key is held) stays at the limit
    // for as long as it goes on: one warning for the whole stretch, not one per broadcast.
    if (broadcastPressure >= kBroadcastPressureLimit) {
        if (!pressureWarned) {
            LogLine("STATE WARNING Exccessive calls to Broadcast for %s\n", name);
            pressureWarned = 1;
        } else if (pressureWarningsSuppressed < kBroadcastPressureCeiling) {
            ++pressureWarningsSuppressed;
        }
    }
    msg->sender = this;
    msg->inUse = 1;
    MarkTree();
    return Deliver(this, target, channel, msg);
}

void BaseState::LowerBroadcastPressure()
{
    if (broadcastPressure > 0) {
        --broadcastPressure;
    }
    // The stretch is over once even the next broadcast would leave the pressure below the
    // limit; a steady sender that dips under it between two broadcasts is still in it.
    if (pressureWarned && broadcastPressure + 2 < kBroadcastPressureLimit) {
        if (pressureWarningsSuppressed > 0) {
            LogLine("STATE WARNING Broadcast pressure for %s is below %d again; %d further warnings were suppressed\n",
                    name, kBroadcastPressureLimit, static_cast<int>(pressureWarningsSuppressed));
        }
        pressureWarned = 0;
        pressureWarningsSuppressed = 0;
    }
}

bool BaseState::Broadcast(const char* target, StateMessage* msg)
{
    if (msg == nullptr) {
        return false;
    }
    return SendRecord(target, nullptr, msg);
}

bool BaseState::BroadcastOnChannel(const char* channel, StateMessage* msg)
{
    if (msg == nullptr) {
        return false;
    }
    // An empty channel name is what a free channel slot holds; it names no channel.
    if (!IsChannelName(channel)) {
        return false;
    }
    return SendRecord(nullptr, channel, msg);
}

bool BaseState::SendNew(const char* target, const char* channel, const char* msgName, uint32_t arg1, uintptr_t argument)
{
    StateMessage msg;
    msg.Init();
    if (msgName != nullptr) {
        StrCopyN(msg.name, msgName, kStateMessageNameSize);
    }
    msg.arg1 = arg1;
    msg.argument = argument;
    msg.sender = this;
    msg.inUse = 1;
    return channel != nullptr ? BroadcastOnChannel(channel, &msg) : Broadcast(target, &msg);
}

bool BaseState::Broadcast(const char* target, uint32_t arg1, uintptr_t argument)
{
    return SendNew(target, nullptr, nullptr, arg1, argument);
}

bool BaseState::Broadcast(const char* target, const char* msgName, uintptr_t argument)
{
    return SendNew(target, nullptr, msgName, 0xFFFFFFFFu, argument);
}

bool BaseState::Broadcast(const char* target, const char* msgName, uint32_t arg1, uintptr_t argument)
{
    return SendNew(target, nullptr, msgName, arg1, argument);
}

bool BaseState::BroadcastOnChannel(const char* channel, const char* msgName, uintptr_t argument)
{
    if (!IsChannelName(channel)) {
        return false;
    }
    return SendNew(nullptr, channel, msgName, 0xFFFFFFFFu, argument);
}

bool BaseState::BroadcastOnChannel(const char* channel, uint32_t arg1, uintptr_t argument)
{
    if (!IsChannelName(channel)) {
        return false;
    }
    return SendNew(nullptr, channel, nullptr, arg1, argument);
}

bool BaseState::BroadcastOnChannel(const char* channel, const char* msgName, uint32_t arg1, uintptr_t argument)
{
    if (!IsChannelName(channel)) {
        return false;
    }
    return SendNew(nullptr, channel, msgName, arg1, argument);
}

// Marks every state connected to this one, so that the delivery walk visits each once.
void BaseState::MarkTree()
{
    deliveryMark = 1;
    for (BaseState* s : subStates) {
        if (s != nullptr && !s->deliveryMark) {
            s->MarkTree();
        }
    }
    if (child != nullptr && !child->deliveryMark) {
        child->MarkTree();
    }
    if (parent != nullptr && !parent->deliveryMark) {
        parent->MarkTree();
    }
}

bool BaseState::Deliver(BaseState* sender, const char* target, const char* channel, const StateMessage* msg)
{
    bool done = false;
    const bool match = channel != nullptr ? IsListening(channel) : (target == nullptr || StrEqual(target, name));
    if (match) {
        TakeCopy(sender, msg);
        done = true;
    }
    deliveryMark = 0;
    for (BaseState* s : subStates) {
        if (s != nullptr && s->deliveryMark && s->Deliver(sender, target, channel, msg)) {
            done = true;
        }
    }
    if (child != nullptr && child->deliveryMark && child->Deliver(sender, target, channel, msg)) {
        done = true;
    }
    if (parent != nullptr && parent->deliveryMark && parent->Deliver(sender, target, channel, msg)) {
        done = true;
    }
    return done;
}

void BaseState::TakeCopy(BaseState* sender, const StateMessage* msg)
{
    for (StateMessage& slot : messages) {
        if (slot.inUse) {
            continue;
        }
        slot = *msg;
        slot.priority = 0;
        slot.inUse = 1;
        if (sender != nullptr) {
            sender->AddMessagePath(this, &slot);
        }
        return;
    }
    LogLine("STATE WARNING : dropped message on %s, to many messages\n", name);
}

void BaseState::PostMessage(const StateMessage* msg)
{
    if (msg == nullptr) {
        return;
    }
    // A record fresh from Init has neither sender nor in-use mark; without them the copy
    // would look like a free slot and the sender's path copy would have no sender.
    StateMessage copy = *msg;
    if (copy.sender == nullptr) {
        copy.sender = this;
    }
    copy.inUse = 1;
    TakeCopy(copy.sender, &copy);
}

void BaseState::AddMessagePath(BaseState* receiver, const StateMessage* msg)
{
    if (receiver == nullptr || msg == nullptr) {
        LogErrorLine("Invalid parameters passed to AddMessagePath in %s", name);
        return;
    }
    MessagePath& entry = messagePaths[messagePathIndex];
    entry.receiver = receiver;
    entry.message = *msg;
    messagePathIndex = messagePathIndex == 0 ? kMessagePathRing - 1 : messagePathIndex - 1;
}

bool BaseState::TreeHasName(const char* stateName) const
{
    if (StrEqual(stateName, name)) {
        return true;
    }
    for (const BaseState* s : subStates) {
        if (s != nullptr && s->TreeHasName(stateName)) {
            return true;
        }
    }
    return child != nullptr && child->TreeHasName(stateName);
}

bool BaseState::IsStateInTree(const char* stateName) const
{
    if (stateName == nullptr) {
        return false;
    }
    const BaseState* root = this;
    while (root->parent != nullptr) {
        root = root->parent;
    }
    return root->TreeHasName(stateName);
}

bool BaseState::AddChannel(const char* channel)
{
    // A name that would not fit could never be matched again.
    if (!IsChannelName(channel) || std::strlen(channel) >= kStateMessageNameSize) {
        return false;
    }
    if (IsListening(channel)) {
        return false;
    }
    for (auto& slot : channels) {
        if (slot[0] != '\0') {
            continue;
        }
        StrCopyN(slot, channel, kStateMessageNameSize);
        return true;
    }
    return false;
}

void BaseState::RemoveChannel(const char* channel)
{
    if (!IsChannelName(channel)) {
        return;
    }
    for (auto& slot : channels) {
        if (StrEqual(slot, channel)) {
            slot[0] = '\0';
        }
    }
}

bool BaseState::IsListening(const char* channel) const
{
    if (!IsChannelName(channel)) {
        return false;
    }
    for (const auto& slot : channels) {
        if (StrEqual(slot, channel)) {
            return true;
        }
    }
    return false;
}

void BaseState::ClearMessages()
{
    for (StateMessage& m : messages) {
        m.Init();
    }
    messagesCleared = 1;
}

int32_t BaseState::QueuedMessageCount() const
{
    int32_t count = 0;
    for (const StateMessage& m : messages) {
        if (m.inUse) {
            ++count;
        }
    }
    return count;
}

void BaseState::ProcessMessages()
{
    for (StateMessage& m : messages) {
        if (m.inUse) {
            MessagePriority(&m);
        }
    }

    // Drop the negative priorities and gather the rest at the front in arrival order.
    int32_t count = 0;
    for (int32_t i = 0; i < kMessageQueueSize; ++i) {
        StateMessage& m = messages[i];
        if (m.inUse && m.priority < 0) {
            m.inUse = 0;
        }
        if (!m.inUse) {
            m.priority = -1;
            continue;
        }
        if (i != count) {
            messages[count] = m;
            m.inUse = 0;
            m.priority = -1;
        }
        ++count;
    }
    if (count == 0) {
        return;
    }

    // Highest priority first; equal priorities keep their arrival order.
    for (int32_t i = 1; i < count; ++i) {
        StateMessage m = messages[i];
        int32_t j = i;
        while (j > 0 && messages[j - 1].priority < m.priority) {
            messages[j] = messages[j - 1];
            --j;
        }
        messages[j] = m;
    }

    // Hand over copies and free the slots first: what arrives meanwhile waits for the next
    // frame, and no handler keeps a pointer into the queue.
    StateMessage batch[kMessageQueueSize];
    for (int32_t i = 0; i < count; ++i) {
        batch[i] = messages[i];
        messages[i].inUse = 0;
        messages[i].priority = -1;
    }
    messagesCleared = 0;
    for (int32_t i = 0; i < count && !messagesCleared; ++i) {
        OnMessage(&batch[i]);
    }
}

void BaseState::MessagePriority(StateMessage* msg)
{
    msg->priority = 0;
}

void BaseState::OnMessage(StateMessage* msg)
{
    if (msg == nullptr || msg->name[0] == '\0') {
        return;
    }
    if (StrEqual(msg->name, "ST_Minimize")) {
        SetMinimised(true);
    } else if (StrEqual(msg->name, "ST_Maximize")) {
        SetMinimised(false);
    } else if (StrEqual(msg->name, "ST_LeaveState")) {
        RequestLeave();
    }
}
