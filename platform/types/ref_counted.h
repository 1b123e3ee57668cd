#pragma once
// Reference counting shared by every platform object that owns its lifetime.
#include <atomic>

#include "platform/types/win32_types.h"

// Implements AddRef and Release for an object answering one or more interfaces. The count is
// atomic, as the sound objects live beside the host's audio thread. When the last reference
// goes, LastReferenceGone runs: by default it deletes the object; an object whose life is held
// by something else as well (a device's resources, a device's own buffers) decides there.
template <class... Interfaces>
class RefCountedObject : public Interfaces... {
public:
    ULONG AddRef() override
    {
        const ULONG now = ++refs_;
        if (now == 1) {
            FirstReferenceTaken();
        }
        return now;
    }
    ULONG Release() override
    {
        ULONG now = refs_.load();
        do {
            if (now == 0) {
                return 0;  // an extra Release must not free twice
            }
        } while (!refs_.compare_exchange_weak(now, now - 1));
        if (now == 1) {
            LastReferenceGone();  // may delete this: nothing of the object is touched after it
        }
        return now - 1;
    }

protected:
    // An object may start without references when something other than a caller holds it.
    explicit RefCountedObject(ULONG initialReferences = 1) : refs_(initialReferences) {}
    ~RefCountedObject() override = default;

    ULONG References() const { return refs_.load(); }
    // A reference is taken while there was none: the object started without one or outlived
    // its last.
    virtual void FirstReferenceTaken() {}
    virtual void LastReferenceGone() { delete this; }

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
    std::atomic<ULONG> refs_;
};

// IUnknown for one interface whose identifier its callers never ask for, so QueryInterface
// always fails.
template <class Interface>
class RefCounted : public RefCountedObject<Interface> {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }

protected:
    explicit RefCounted(ULONG initialReferences = 1) : RefCountedObject<Interface>(initialReferences) {}
    ~RefCounted() override = default;
};
