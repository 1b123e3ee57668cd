#pragma once
// A material held across frames. Materials go when their group or pack is replaced, so the
// holder keeps the name too: a material that is no longer live is looked up again by name
// (a reloaded pack brings it back) and dropped when it is not found.
#include "input/input_drawing.h"

class MaterialRef {
public:
    static constexpr int kNameSize = 32;

    void Set(MaterialClass* material);
    void Clear();
    // The material if it (or one of its name) is live now, else null.
    MaterialClass* Get();
    // The pointer as stored, unchecked (compare only).
    MaterialClass* Raw() const { return material_; }

private:
    MaterialClass* material_ = nullptr;
    char name_[kNameSize] = {};
};
