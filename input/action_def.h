#pragma once
// ActionDef: a named input action with up to two bindings (the newest first) and the text
// that names them.
#include <cstdint>

#include "foundation/node_class.h"
#include "input/input_event.h"

class InputManager;

class ActionDef : public NodeClass {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kBindingTextSize = 64;
    static constexpr int kBindingSlots = 2;

    ActionDef();

    // A mode outside 0..3 is ignored. Binding an input the action already has leaves it as
    // the only binding; a third binding drops the oldest.
    void Bind(int32_t code, int32_t mode);
    // At most one event a frame, from the first binding that fires.
    void Evaluate(InputManager& manager);

    char name[kNameSize];
    char bindingText[kBindingTextSize];
    uint32_t id;
    uint32_t type;
    ActionBinding bindings[kBindingSlots];
    int32_t bindingCount;

private:
    void RebuildText();
};
