// The native side shared by the script binding tests: a few test functions, a property, a child
// namespace, the classes "Thing", "SpecialThing" (derived) and "Vec3", and two constants, all
// registered into a facade. Each binding's fixture runs the same natives from its own language.
#pragma once

#include "Engine/ReflectionCalls.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"

// The native object of the test class "Thing": a number and a name.
class CThing : public Tarnwell3D::CBaseObject
{
public:
    explicit CThing(int value = 0) : m_Value(value) { ++s_Alive; }
    ~CThing() override { --s_Alive; }

    int m_Value;
    static int s_Alive;
};

struct tScriptTestClasses
{
    Tarnwell3D::ReflectedClass* m_pThing;
    Tarnwell3D::ReflectedClass* m_pSpecialThing;
};

// "store" keeps its argument in *stored; "destroyEnvironment" destroys *environment and nulls it.
tScriptTestClasses RegisterScriptTestNatives(Tarnwell3D::CScripting& scripting,
                                             Tarnwell3D::Strong<Tarnwell3D::CArgument>* stored,
                                             Tarnwell3D::CScriptEnvironment** environment);
