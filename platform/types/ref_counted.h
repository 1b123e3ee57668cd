#pragma once
// Reference counting shared by the Direct3D objects that own their lifetime.
#include "platform/types/win32_types.h"

namespace d3d8 {

// Implements IUnknown for one interface: the object is deleted when its last reference
// goes. No interface identifiers are known to the engine, so QueryInterface always fails.
template <class Interface>
class RefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        if (refs_ == 0) return 0;  // an extra Release must not free twice
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    ULONG refs_ = 1;
};

}  // namespace d3d8
