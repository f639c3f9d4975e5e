// Classes, their instances, arrays and userdata. A class owns its members' default values and
// methods; an instance owns a copy of the field values and counts a reference to its class.
// A class is locked (no new members) once it has an instance; a derived class copies the members
// its base has at that moment.
#pragma once

#include "SqTable.h"

enum SQMetaMethod
{
    MT_ADD,
    MT_SUB,
    MT_MUL,
    MT_DIV,
    MT_UNM,
    MT_MODULO,
    MT_SET,
    MT_GET,
    MT_TYPEOF,
    MT_NEXTI,
    MT_CMP,
    MT_CALL,
    MT_CLONED,
    MT_NEWSLOT,
    MT_DELSLOT,
    MT_TOSTRING,
    MT_NEWMEMBER,
    MT_INHERITED,
    MT_LAST
};

struct SQClassMember
{
    SQObjectPtr m_val;
    SQObjectPtr m_attrs;
};

struct SQClass : public SQCollectable
{
    SQClass(SQSharedState* ss, SQClass* base);
    ~SQClass() override;
    // Member table values encode (index << 2) | kind: kind 1 is a field copied into each instance,
    // kind 2 a method or static value kept in the class.
    static constexpr SQInteger kField = 1;
    static constexpr SQInteger kMethod = 2;

    SQClass* m_base = nullptr; // counted
    SQTable* m_members;        // counted
    std::vector<SQClassMember> m_defaultValues;
    std::vector<SQClassMember> m_methods;
    SQObjectPtr m_metamethods[MT_LAST];
    SQObjectPtr m_attributes;
    SQObjectPtr m_constructor;
    SQUserPointer m_typetag = nullptr;
    SQRELEASEHOOK m_hook = nullptr;
    SQInteger m_udsize = 0;
    bool m_locked = false;

    // Adds or replaces a member. Returns false when the class is locked and `key` is new.
    bool NewSlot(SQSharedState* ss, const SQObject& key, const SQObject& val, bool isStatic);
    bool Get(const SQObject& key, SQObjectPtr& val) const;
    SQClassMember* FindMember(const SQObject& key); // null when absent
    bool SetAttributes(const SQObject& key, const SQObject& attrs);
    bool GetAttributes(const SQObject& key, SQObjectPtr& attrs) const;
    SQInstance* CreateInstance();
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_CLASS; }
};

struct SQInstance : public SQCollectable
{
    SQInstance(SQSharedState* ss, SQClass* cls);
    ~SQInstance() override;
    SQClass* m_class; // counted
    SQValueVector m_values;
    SQUserPointer m_userpointer = nullptr;
    SQRELEASEHOOK m_hook = nullptr;
    std::vector<char> m_userdata; // storage of sq_setclassudsize

    bool Get(const SQObject& key, SQObjectPtr& val) const;
    bool Set(const SQObject& key, const SQObject& val);
    bool InstanceOf(const SQClass* cls) const;
    SQInstance* Clone() const;
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_INSTANCE; }
};

struct SQArray : public SQCollectable
{
    SQArray(SQSharedState* ss, SQInteger size) : SQCollectable(ss), m_values(size_t(size)) {}
    SQValueVector m_values;
    void Mark(std::vector<SQCollectable*>& gray) override
    {
        for (const SQObjectPtr& v : m_values)
            MarkObject(v, gray);
    }
    void Finalize() override { m_values.clear(); }
    SQObjectType GetType() const override { return OT_ARRAY; }
};

struct SQUserData : public SQCollectable
{
    SQUserData(SQSharedState* ss, SQUnsignedInteger size);
    ~SQUserData() override;
    std::vector<char> m_data;
    SQTable* m_delegate = nullptr; // counted
    SQUserPointer m_typetag = nullptr;
    SQRELEASEHOOK m_hook = nullptr;
    void SetDelegate(SQTable* d);
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override { SetDelegate(nullptr); }
    SQObjectType GetType() const override { return OT_USERDATA; }
};
