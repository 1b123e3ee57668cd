// The draw traversals: DrawTree, which the engine runs on its root every frame, and the
// second traversal that only a derived state starts.
#include "states/base_state.h"

// A hidden flag anywhere in the branch hides the whole branch for this frame.
bool BaseState::HiddenBelow() const
{
    // Each DrawTree asks this from its own state downward, so a hidden flag anywhere under the
    // root blanks the whole drawn tree for that frame. hideTreeThisFrame lasts only until the
    // state's next Run.
    if (hideTree || hideTreeThisFrame) {
        return true;
    }
    if (child != nullptr && child->HiddenBelow()) {
        return true;
    }
    for (const BaseState* s : subStates) {
        if (s != nullptr && s->HiddenBelow()) {
            return true;
        }
    }
    return false;
}

// Whether the state's own draw and its sub-states' draws happen this frame.
void BaseState::OwnAndSubDraws(bool& own, bool& subs) const
{
    // The own draw is off while the state is minimised and also while a minimise is still being
    // polled.
    own = !(minimised || minimisePending);
    subs = true;
    if (child != nullptr) {
        // drawInhibitor and noSubDrawWithChild take effect only while a child exists.
        if (drawInhibitor) {
            own = false;
        }
        if (noSubDrawWithChild) {
            subs = false;
        }
    }
    // A suppressed own draw takes the sub-states' draws with it.
    if (!own && inhibitSubsToo) {
        subs = false;
    }
}

void BaseState::DrawSubStates(uint32_t value)
{
    for (BaseState* s : subStates) {
        if (s != nullptr) {
            s->DrawTree(value);
        }
    }
}

void BaseState::DrawTree(uint32_t value)
{
    // A waiting state draws nothing, not even its child or sub-states. The hidden check also looks
    // below this state, so one hidden descendant stops every ancestor's DrawTree as well.
    if (waiting || HiddenBelow()) {
        return;
    }

    switch (internalState) {
    case ST_ENTER:
        // EnterOnce must already have run, because Run clears enterOncePending. A minimised state
        // skips DrawEnter.
        if (!enterOncePending && !minimised) {
            DrawEnter();
        }
        break;
    case ST_CURRENT: {
        bool own, subs;
        OwnAndSubDraws(own, subs);
        // With drawAfterChildren the own Draw follows the child's tree. The current stage's Draw
        // is called only on the path that draws before the children.
        if (own && !drawAfterChildren) {
            Draw();
            if (machineValid) {
                if (StageClass* stage = CurrentStageOrNull()) {
                    stage->Draw();
                }
            }
        }
        if (subs) {
            DrawSubStates(value);
        }
        if (child != nullptr) {
            child->DrawTree(value);
        }
        if (own && drawAfterChildren) {
            Draw();
        }
        break;
    }
    case ST_LEAVE: {
        bool own, subs;
        OwnAndSubDraws(own, subs);
        if (own && !drawAfterChildren) {
            DrawLeave();
        }
        // While leaving, the sub-states draw in the same slot as DrawLeave: before the child
        // normally, after it with drawAfterChildren.
        if (subs && !drawAfterChildren) {
            DrawSubStates(value);
        }
        if (child != nullptr && !noChildDrawWhileLeaving) {
            child->DrawTree(value);
        }
        if (own && drawAfterChildren) {
            DrawLeave();
        }
        if (subs && drawAfterChildren) {
            DrawSubStates(value);
        }
        break;
    }
    default:
        break;
    }
    // This is reached only when the state was drawn. A waiting or hidden frame leaves the
    // draw-inhibitor churn count as it was.
    CountChurn(drawInhibitorChanged, drawInhibitorFrames, "STATE WARNING : Exccessive calls to draw inhibitor for %s\n",
               name);
}

void BaseState::DrawTreeSecond()
{
    if (waiting || HiddenBelow() || internalState != ST_CURRENT) {
        return;
    }
    bool own = !(minimised || minimisePending);
    bool subs = true;
    // Here a child plus drawInhibitor turns off both the own and the sub-state second draws,
    // whatever inhibitSubsToo or noSubDrawWithChild hold. Sub-states draw only together with
    // DrawSecond.
    if (child != nullptr && drawInhibitor) {
        own = false;
        subs = false;
    }
    auto drawSubs = [&] {
        if (!subs) {
            return;
        }
        for (BaseState* s : subStates) {
            if (s != nullptr) {
                s->DrawTreeSecond();
            }
        }
    };
    if (own && !drawAfterChildren) {
        DrawSecond();
        drawSubs();
    }
    if (child != nullptr) {
        child->DrawTreeSecond();
    }
    if (own && drawAfterChildren) {
        DrawSecond();
        drawSubs();
    }
}
