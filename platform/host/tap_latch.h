#pragma once
// Keeps a press visible for at least one frame. The devices read key and button states once a
// frame, so a key pressed and let go between two reads would otherwise never be seen: its
// release is held back until the frame after the one that first shows the press.
#include <cstdint>
#include <cstring>

namespace host {

template <int Count>
class TapLatch {
public:
    // state[index] is 0x80 while down, 0 while up; it belongs to the caller.
    void Press(uint8_t* state, int index)
    {
        if (index < 0 || index >= Count) {
            return;
        }
        state[index] = 0x80;
        unseen_[index] = 1;
        deferred_[index] = 0;
        due_[index] = 0;
    }

    void Release(uint8_t* state, int index)
    {
        if (index < 0 || index >= Count) {
            return;
        }
        due_[index] = 0;
        if (unseen_[index]) {
            deferred_[index] = 1;  // no frame has seen the press yet
        } else {
            state[index] = 0;
        }
    }

    // A frame is about to read the states: releases held back for the frame before it are
    // applied, and the presses it will now see count as seen.
    void BeginFrame(uint8_t* state)
    {
        for (int i = 0; i < Count; ++i) {
            if (due_[i]) {
                state[i] = 0;
            }
            due_[i] = deferred_[i];
            deferred_[i] = 0;
            unseen_[i] = 0;
        }
    }

    // Everything up at once (the window lost the focus).
    void ReleaseAll(uint8_t* state)
    {
        std::memset(state, 0, Count);
        std::memset(unseen_, 0, sizeof unseen_);
        std::memset(deferred_, 0, sizeof deferred_);
        std::memset(due_, 0, sizeof due_);
    }

private:
    uint8_t unseen_[Count] = {};    // pressed since the last frame began
    uint8_t deferred_[Count] = {};  // let go before any frame saw the press
    uint8_t due_[Count] = {};       // to be let go when the next frame begins
};

}  // namespace host
