#pragma once
// Reference counting shared by every platform object that owns its lifetime.
#include <atomic>

#include "platform/types/win32_types.h"

// Implements AddRef and Release for an object answering one or more interfaces: the object is
// deleted when its last reference goes. The count is atomic, as the sound objects live beside
// the host's audio thread.
template <class... Interfaces>
class RefCountedObject : public Interfaces... {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG now = refs_.load();
        do {
            if (now == 0) {
                return 0;  // an extra Release must not free twice
            }
        } while (!refs_.compare_exchange_weak(now, now - 1));
        if (now == 1) {
            delete this;
        }
        return now - 1;
    }

protected:
    RefCountedObject() = default;
    ~RefCountedObject() override = default;

    // Ends a QueryInterface: found is the interface asked for, or null when it is not answered.
    HRESULT AnswerQuery(void* found, void** object)
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = found;
        if (found == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};

namespace d3d8 {

// IUnknown for one Direct3D interface. No interface identifiers are known to the engine, so
// QueryInterface always fails.
template <class Interface>
class RefCounted : public RefCountedObject<Interface> {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;
};

}  // namespace d3d8
