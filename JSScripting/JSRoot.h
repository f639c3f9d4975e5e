// Holding JavaScript values from native code. CJSRoot is one persistent root registered with the
// engine, which drops every root (while its context still exists) when it shuts down, so a root
// released late by native code touches nothing. CArgumentJSValue carries a JavaScript object that
// has no other kind. Main thread only.
#pragma once

#include <jsapi.h>

#include <memory>

#include "Engine/Arguments.h"

namespace Tarnwell3D
{

class CJSScripting;

class CJSRoot
{
public:
    CJSRoot() = default;
    CJSRoot(const CJSRoot&) = delete;
    CJSRoot& operator=(const CJSRoot&) = delete;
    ~CJSRoot() { Clear(); }

    // Replaces the held value.
    void Set(CJSScripting* vm, JS::HandleValue value);
    void Set(CJSScripting* vm, JSObject* object);
    // The held value; undefined when empty or once the engine is gone.
    JS::Value Get() const { return m_pRoot ? m_pRoot->get() : JS::UndefinedValue(); }
    JSObject* GetObject() const
    {
        JS::Value value = Get();
        return value.isObject() ? &value.toObject() : nullptr;
    }
    bool IsEmpty() const { return !m_pRoot; }
    // The engine that holds the root, or null.
    CJSScripting* GetVM() const { return m_pVM; }
    void Clear();
    // The engine is shutting down: drop the root without unregistering.
    void Detach();

private:
    CJSScripting* m_pVM = nullptr;
    std::unique_ptr<JS::PersistentRootedValue> m_pRoot;
};

class CArgumentJSValue : public CArgument
{
public:
    CArgumentJSValue() : CArgument(ARGUMENT_JSVALUE) {}

    CJSRoot& GetRoot() { return m_Root; }
    const CJSRoot& GetRoot() const { return m_Root; }
    // Another holder of the same object (an empty one once the engine is gone).
    CArgument* Clone() const override;

private:
    CJSRoot m_Root;
};

} // namespace Tarnwell3D
