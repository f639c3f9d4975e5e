// Default delegates of numbers, strings, tables, weak references, functions, generators and
// threads. Arrays, classes and instances have theirs in SqArrayLib.cpp.
#include "SqDelegates.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
// ARG(1) is the `this` value of the native call and its arguments follow from ARG(2). NARGS counts
// `this` as well, so `s.slice(1)` gives 2.
#define ARG(n) v->StackAt(n)
#define NARGS() (v->m_top - v->m_stackBase)

// Pushes the result and returns 1 to tell the VM that one value was returned.
SQInteger Return(SQVM* v, const SQObject& o)
{
    v->Push(o);
    return 1;
}

SQObjectPtr Str(SQVM* v, const std::string& s)
{
    return MakeString(v->m_ss->NewString(s.data(), SQInteger(s.size())));
}

// number
SQInteger number_tofloat(HSQUIRRELVM v)
{
    // A bool converts through its integer value, so true gives 1.0.
    const SQObject& o = ARG(1);
    return Return(v, SQObjectPtr(o._type == OT_BOOL ? SQFloat(_integer(o)) : ToFloat(o)));
}
// A number's or a bool's integer value (true is 1).
SQInteger IntegerValue(const SQObject& o)
{
    return o._type == OT_BOOL ? _integer(o) : ToInteger(o);
}
SQInteger number_tointeger(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(IntegerValue(ARG(1))));
}
SQInteger number_tochar(HSQUIRRELVM v)
{
    // The integer is narrowed to a char and wrapped in a one-character string.
    char c = char(IntegerValue(ARG(1)));
    return Return(v, MakeString(v->m_ss->NewString(&c, 1)));
}
// string
SQInteger string_len(HSQUIRRELVM v)
{
    // Length in bytes.
    return Return(v, SQObjectPtr(_string(ARG(1))->m_len));
}

// Reads the number a string begins with: a float when it holds a '.' or an exponent mark anywhere,
// else an integer in `base`. Fails when no digit can be read.
bool StringToNumber(const SQString* str, int base, SQObjectPtr& result)
{
    const char* s = str->m_val;
    char* end = nullptr;
    if (strpbrk(s, ".eE"))
    {
        // strtod reads only the leading number, so "3.5kg" gives 3.5. An integer such as "12abc"
        // likewise reads 12.
        const double r = strtod(s, &end);
        result = SQObjectPtr(SQFloat(r));
    }
    else if (base != 0 && (base < 2 || base > 36))
    {
        result = SQObjectPtr(SQInteger(0)); // an invalid base reads as 0, as in the stock library
        return true;
    }
    else
    {
        const long long r = strtoll(s, &end, base);
        result = SQObjectPtr(SQInteger(r));
    }
    // end equals s only when nothing was read, so "abc" fails.
    return end != s;
}

SQInteger string_tonumber(HSQUIRRELVM v, bool toFloat)
{
    // Only tointeger passes a second argument as the base; the default is 10.
    const int base = NARGS() >= 2 ? int(ToInteger(ARG(2))) : 10;
    SQObjectPtr number;
    if (!StringToNumber(_string(ARG(1)), base, number))
        v->Raise("cannot convert the string");
    // The string's own kind is read first and then converted, so "3.5".tointeger() goes through
    // float 3.5.
    if (toFloat)
        return Return(v, SQObjectPtr(ToFloat(number)));
    return Return(v, SQObjectPtr(ToInteger(number)));
}

SQInteger string_tointeger(HSQUIRRELVM v)
{
    return string_tonumber(v, false);
}

SQInteger string_tofloat(HSQUIRRELVM v)
{
    return string_tonumber(v, true);
}

// Negative indexes count from the end. For "hello", slice(1, -1) gives 1..4, which is "ell", and
// slice(-3) gives 2..5. A null end means the full length. start > end raises, and the return value
// tells whether both ends lie within the string.
bool SliceRange(SQVM* v, SQInteger len, SQInteger& start, SQInteger& end)
{
    start = NARGS() >= 2 ? ToInteger(ARG(2)) : 0;
    end = NARGS() >= 3 && ARG(3)._type != OT_NULL ? ToInteger(ARG(3)) : len;
    if (start < 0)
        start += len;
    if (end < 0)
        end += len;
    if (start > end)
        v->Raise("wrong indexes");
    return start >= 0 && end <= len;
}

SQInteger string_slice(HSQUIRRELVM v)
{
    SQString* s = _string(ARG(1));
    SQInteger start, end;
    if (!SliceRange(v, s->m_len, start, end))
        v->Raise("slice out of range");
    return Return(v, MakeString(v->m_ss->NewString(s->m_val + start, end - start)));
}

SQInteger string_find(HSQUIRRELVM v)
{
    SQString* s = _string(ARG(1));
    SQString* sub = _string(ARG(2));
    SQInteger start = NARGS() >= 3 ? ToInteger(ARG(3)) : 0;
    if (start < 0 || start >= s->m_len) // nothing is found at the end, not even ""
        return 0;
    std::string_view hay(s->m_val, size_t(s->m_len));
    // Searches from start and returns the byte offset. When nothing is found, no value is pushed.
    size_t pos = hay.find(std::string_view(sub->m_val, size_t(sub->m_len)), size_t(start));
    if (pos == std::string_view::npos)
        return 0;
    return Return(v, SQObjectPtr(SQInteger(pos)));
}

SQInteger string_case(HSQUIRRELVM v, bool upper)
{
    SQString* s = _string(ARG(1));
    std::string r(s->m_val, size_t(s->m_len));
    for (char& c : r)
        c = char(upper ? toupper(static_cast<unsigned char>(c)) : tolower(static_cast<unsigned char>(c)));
    return Return(v, Str(v, r));
}
SQInteger string_tolower(HSQUIRRELVM v)
{
    return string_case(v, false);
}
SQInteger string_toupper(HSQUIRRELVM v)
{
    return string_case(v, true);
}

// table
SQInteger table_len(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(_table(ARG(1))->Len()));
}

// Returns the removed value, or null when the key was absent.
SQInteger table_rawdelete(HSQUIRRELVM v)
{
    SQObjectPtr res;
    if (_table(ARG(1))->Get(ARG(2), res))
        _table(ARG(1))->Remove(ARG(2));
    return Return(v, res);
}

SQInteger table_clear(HSQUIRRELVM v)
{
    _table(ARG(1))->Clear();
    return Return(v, ARG(1));
}

// Pushes the new delegate and applies it to the table in slot 1, then returns the table so calls
// can chain.
SQInteger table_setdelegate(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1);
    v->Push(ARG(2));
    if (SQ_FAILED(sq_setdelegate(v, 1)))
        return SQ_ERROR;
    return Return(v, self);
}

SQInteger table_getdelegate(HSQUIRRELVM v)
{
    SQTable* d = _table(ARG(1))->m_delegate;
    return Return(v, d ? SQObjectPtr(OT_TABLE, d) : SQObjectPtr());
}

// Calls fn with the table as `this` and each key and value, keeping pairs whose result is not
// false.
SQInteger table_filter(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1), fn = ARG(2);
    SQObjectPtr res(OT_TABLE, SQTable::Create(v->m_ss, 0));
    SQObjectPtr k, val, keep;
    // Next returns the position after the slot it filled and a negative value once no slot
    // remains.
    for (SQInteger it = 0; (it = _table(self)->Next(it, k, val)) >= 0;)
    {
        SQObject args[3] = {self, k, val};
        if (!v->CallWith(fn, args, 3, keep, false))
            return SQ_ERROR;
        if (!IsFalse(keep))
            _table(res)->NewSlot(k, val);
    }
    return Return(v, res);
}

// The callback's results for every slot, as an array.
SQInteger table_map(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1), fn = ARG(2);
    SQArray* a = new SQArray(v->m_ss, 0);
    SQObjectPtr res(OT_ARRAY, a);
    SQObjectPtr k, val, mapped;
    for (SQInteger it = 0; (it = _table(self)->Next(it, k, val)) >= 0;)
    {
        SQObject args[3] = {self, k, val};
        if (!v->CallWith(fn, args, 3, mapped, false))
            return SQ_ERROR;
        a->m_values.push_back(mapped);
    }
    return Return(v, res);
}

// Collects keys or values in the table's iteration order.
SQInteger table_keys_values(HSQUIRRELVM v, bool keys)
{
    SQTable* t = _table(ARG(1));
    SQArray* a = new SQArray(v->m_ss, 0);
    SQObjectPtr res(OT_ARRAY, a);
    SQObjectPtr k, val;
    for (SQInteger it = 0; (it = t->Next(it, k, val)) >= 0;)
        a->m_values.push_back(keys ? k : val);
    return Return(v, res);
}
SQInteger table_keys(HSQUIRRELVM v)
{
    return table_keys_values(v, true);
}
SQInteger table_values(HSQUIRRELVM v)
{
    return table_keys_values(v, false);
}

// closure
SQInteger CallWithArgs(SQVM* v, const SQObjectPtr& fn, SQInteger first, SQInteger count, bool raise)
{
    SQObjectPtr result;
    std::vector<SQObjectPtr> args;
    for (SQInteger i = 0; i < count; ++i)
        args.push_back(ARG(first + i));
    if (!v->CallWith(fn, args.data(), count, result, raise))
        return SQ_ERROR;
    return Return(v, result);
}

SQInteger closure_call(HSQUIRRELVM v)
{
    // ARG(2) is the callee's `this`, so `f.call(obj, 1)` runs f with this obj and argument 1.
    return CallWithArgs(v, SQObjectPtr(ARG(1)), 2, NARGS() - 1, true);
}
SQInteger closure_pcall(HSQUIRRELVM v)
{
    return CallWithArgs(v, SQObjectPtr(ARG(1)), 2, NARGS() - 1, false);
}

// The array's elements are the whole argument list, `this` first, so an empty array leaves no
// receiver and raises.
SQInteger closure_acall_impl(HSQUIRRELVM v, bool raise)
{
    SQObjectPtr fn = ARG(1), arr = ARG(2), result;
    SQValueVector args = _array(arr)->m_values;
    if (args.empty())
        v->Raise("too few parameters");
    if (!v->CallWith(fn, args.data(), SQInteger(args.size()), result, raise))
        return SQ_ERROR;
    return Return(v, result);
}
SQInteger closure_acall(HSQUIRRELVM v)
{
    return closure_acall_impl(v, true);
}
SQInteger closure_pacall(HSQUIRRELVM v)
{
    return closure_acall_impl(v, false);
}

SQInteger closure_bindenv(HSQUIRRELVM v)
{
    v->Push(ARG(2));
    if (SQ_FAILED(sq_bindenv(v, 1)))
        return SQ_ERROR;
    // sq_bindenv leaves the bound closure on the stack, which becomes the result.
    return 1;
}

SQInteger closure_setroot(HSQUIRRELVM v)
{
    v->Push(ARG(2));
    if (SQ_FAILED(sq_setclosureroot(v, 1)))
        return SQ_ERROR;
    // Returns 0, so no value is returned.
    return 0;
}

SQInteger closure_getroot(HSQUIRRELVM v)
{
    if (SQ_FAILED(sq_getclosureroot(v, 1)))
        return SQ_ERROR;
    return 1;
}

// Describes a script closure (name, source, parameters, defaults, varargs) or a native one (name,
// parameter count check, type masks) as a new table.
SQInteger closure_getinfos(HSQUIRRELVM v)
{
    SQSharedState* ss = v->m_ss;
    SQObjectPtr res(OT_TABLE, SQTable::Create(ss, 0));
    SQTable* t = _table(res);
    auto set = [&](const char* k, const SQObject& val) { t->NewSlot(MakeString(ss->NewString(k)), val); };
    if (ARG(1)._type == OT_CLOSURE)
    {
        SQFunctionProto* p = _closure(ARG(1))->m_proto;
        set("native", SQObjectPtr(false));
        set("name", p->m_name);
        set("src", p->m_sourceName);
        SQArray* params = new SQArray(ss, 0);
        SQObjectPtr paramsObj(OT_ARRAY, params);
        params->m_values.assign(p->m_paramNames.begin(), p->m_paramNames.end());
        if (p->m_varargs) // listed as the stock VM lists them
        {
            params->m_values.push_back(MakeString(ss->NewString("vargv")));
            params->m_values.push_back(MakeString(ss->NewString("...")));
        }
        set("parameters", paramsObj);
        SQArray* defs = new SQArray(ss, 0);
        SQObjectPtr defsObj(OT_ARRAY, defs);
        defs->m_values.assign(_closure(ARG(1))->m_defaults.begin(), _closure(ARG(1))->m_defaults.end());
        set("defparams", defsObj);
        set("varargs", SQObjectPtr(SQInteger(p->m_varargs ? 1 : 0)));
    }
    else
    {
        SQNativeClosure* nc = _nativeclosure(ARG(1));
        set("native", SQObjectPtr(true));
        set("name", nc->m_name);
        set("paramscheck", SQObjectPtr(nc->m_nparamscheck));
        SQObjectPtr tcObj; // null when the function checks no types
        if (!nc->m_typecheck.empty())
        {
            SQArray* tc = new SQArray(ss, 0);
            tcObj = SQObjectPtr(OT_ARRAY, tc);
            for (SQInteger m : nc->m_typecheck)
                tc->m_values.push_back(SQObjectPtr(m));
        }
        set("typecheck", tcObj);
    }
    return Return(v, res);
}

// generator
SQInteger generator_getstatus(HSQUIRRELVM v)
{
    // Indexed by the generator's state, so the order must follow that state's numbering.
    static const char* const names[] = {"running", "suspended", "dead"};
    return Return(v, MakeString(v->m_ss->NewString(names[int(_generator(ARG(1))->m_state)])));
}

// thread
SQInteger thread_call(HSQUIRRELVM v)
{
    // The thread keeps its function in stack slot 0. The stack is cut back to it, then the root
    // table is pushed as `this` followed by the caller's arguments, giving n + 1 parameters.
    // keepThread holds a reference while the thread runs, and on failure its error is copied into
    // the caller.
    SQVM* t = _thread(ARG(1));
    if (t->m_state != SQ_VMSTATE_IDLE)
        v->Raise("the thread is not idle");
    if (t->m_top < 1)
        v->Raise("the thread has no function");
    SQObjectPtr fn = t->m_stack[0];
    SQInteger n = NARGS() - 1;
    t->Pop(t->m_top - 1);
    t->Push(v->m_root);
    for (SQInteger i = 0; i < n; ++i)
        t->Push(ARG(2 + i));
    SQObjectPtr result;
    SQObjectPtr keepThread = ARG(1);
    if (!t->Call(fn, n + 1, 1, result, true))
    {
        v->m_lastError = t->m_lastError;
        return SQ_ERROR;
    }
    return Return(v, result);
}

// Only a suspended thread may be woken. The optional value is handed to Resume, and throwValue
// tells Resume to raise it in the thread instead, as wakeupthrow does.
SQInteger thread_wakeup_impl(HSQUIRRELVM v, bool throwValue)
{
    SQVM* t = _thread(ARG(1));
    if (t->m_state != SQ_VMSTATE_SUSPENDED)
        v->Raise(t->m_state == SQ_VMSTATE_IDLE ? "cannot wakeup a idle thread" : "cannot wakeup a running thread");
    SQObjectPtr value = NARGS() >= 2 ? SQObjectPtr(ARG(2)) : SQObjectPtr();
    SQObjectPtr keepThread = ARG(1), result;
    if (!t->Resume(value, result, true, throwValue))
    {
        v->m_lastError = t->m_lastError;
        return SQ_ERROR;
    }
    return Return(v, result);
}
SQInteger thread_wakeup(HSQUIRRELVM v)
{
    return thread_wakeup_impl(v, false);
}
SQInteger thread_wakeupthrow(HSQUIRRELVM v)
{
    return thread_wakeup_impl(v, true);
}

SQInteger thread_getstatus(HSQUIRRELVM v)
{
    // Indexed by m_state, so the order must follow the VM state numbering.
    static const char* const names[] = {"idle", "running", "suspended"};
    return Return(v, MakeString(v->m_ss->NewString(names[_thread(ARG(1))->m_state])));
}

SQInteger thread_getstackinfos(HSQUIRRELVM v)
{
    return PushStackInfos(v, _thread(ARG(1)), ToInteger(ARG(2)));
}

// weakref
SQInteger weakref_ref(HSQUIRRELVM v)
{
    return Return(v, _weakref(ARG(1))->m_obj);
}

// Each entry gives name, function, parameter count and type mask. A negative count sets a minimum,
// so "find" with -2 needs the string and a substring and may take a start. A null entry ends each
// list.
const SQRegEntry kNumberDelegate[] = {{"tofloat", number_tofloat, 1, "n|b"}, {"tointeger", number_tointeger, 1, "n|b"},
                                      {"tostring", obj_tostring, 1, "."},    {"tochar", number_tochar, 1, "n|b"},
                                      {"weakref", obj_weakref, 1, nullptr},  {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kStringDelegate[] = {{"len", string_len, 1, "s"},
                                      {"tointeger", string_tointeger, -1, "sn"},
                                      {"tofloat", string_tofloat, 1, "s"},
                                      {"tostring", obj_tostring, 1, "."},
                                      {"slice", string_slice, -1, "s n n|o"},
                                      {"find", string_find, -2, "s s n"},
                                      {"tolower", string_tolower, 1, "s"},
                                      {"toupper", string_toupper, 1, "s"},
                                      {"weakref", obj_weakref, 1, nullptr},
                                      {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kTableDelegate[] = {{"len", table_len, 1, "t"},
                                     {"rawget", obj_rawget, 2, "t"},
                                     {"rawset", obj_rawset, 3, "t"},
                                     {"rawdelete", table_rawdelete, 2, "t"},
                                     {"rawin", obj_rawin, 2, "t"},
                                     {"weakref", obj_weakref, 1, nullptr},
                                     {"tostring", obj_tostring, 1, "."},
                                     {"clear", table_clear, 1, "t"},
                                     {"setdelegate", table_setdelegate, 2, ".t|o"},
                                     {"getdelegate", table_getdelegate, 1, "t"},
                                     {"filter", table_filter, 2, "tc"},
                                     {"map", table_map, 2, "tc"},
                                     {"keys", table_keys, 1, "t"},
                                     {"values", table_values, 1, "t"},
                                     {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kClosureDelegate[] = {{"call", closure_call, -1, "c"},
                                       {"pcall", closure_pcall, -1, "c"},
                                       {"acall", closure_acall, 2, "ca"},
                                       {"pacall", closure_pacall, 2, "ca"},
                                       {"weakref", obj_weakref, 1, nullptr},
                                       {"tostring", obj_tostring, 1, "."},
                                       {"bindenv", closure_bindenv, 2, "c x|y|t"},
                                       {"setroot", closure_setroot, 2, "ct"},
                                       {"getroot", closure_getroot, 1, "c"},
                                       {"getinfos", closure_getinfos, 1, "c"},
                                       {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kGeneratorDelegate[] = {{"getstatus", generator_getstatus, 1, "g"},
                                         {"weakref", obj_weakref, 1, nullptr},
                                         {"tostring", obj_tostring, 1, "."},
                                         {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kThreadDelegate[] = {{"call", thread_call, -1, "v"},
                                      {"wakeup", thread_wakeup, -1, "v"},
                                      {"wakeupthrow", thread_wakeupthrow, -2, "v.b"},
                                      {"getstatus", thread_getstatus, 1, "v"},
                                      {"weakref", obj_weakref, 1, nullptr},
                                      {"tostring", obj_tostring, 1, "."},
                                      {"getstackinfos", thread_getstackinfos, 2, "vn"},
                                      {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kWeakrefDelegate[] = {{"ref", weakref_ref, 1, "r"},
                                       {"weakref", obj_weakref, 1, nullptr},
                                       {"tostring", obj_tostring, 1, "."},
                                       {nullptr, nullptr, 0, nullptr}};
} // namespace

// Converts `this` with the VM's ToString and returns it.
SQInteger obj_tostring(HSQUIRRELVM v)
{
    SQObjectPtr s;
    v->ToString(ARG(1), s);
    return Return(v, s);
}

// sq_weakref pushes a weak reference to slot 1, which is the result.
SQInteger obj_weakref(HSQUIRRELVM v)
{
    sq_weakref(v, 1);
    return 1;
}

// Raises when the key is missing instead of returning null.
SQInteger obj_rawget(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1), res;
    if (!v->Get(self, ARG(2), res, true, false))
        v->Raise("the index doesn't exist");
    return Return(v, res);
}

SQInteger obj_rawset(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1);
    // Tables and classes store the slot themselves; any other value goes through the VM's Set.
    if (self._type == OT_TABLE)
    {
        if (ARG(2)._type == OT_NULL)
            v->Raise("null cannot be used as index");
        _table(self)->NewSlot(ARG(2), ARG(3));
    }
    else if (self._type == OT_CLASS)
    { // a locked class refuses a new field silently here, unlike `<-`
        if (ARG(2)._type == OT_NULL)
            v->Raise("null cannot be used as index");
        // A closure stored in a class takes the class's base, so `base` inside it refers to the
        // parent class.
        if (ARG(3)._type == OT_CLOSURE)
            _closure(ARG(3))->m_base = _class(self)->m_base;
        _class(self)->NewSlot(v->m_ss, ARG(2), ARG(3), false);
    }
    else
    {
        v->Set(self, ARG(2), ARG(3), true);
    }
    return Return(v, self);
}

// For a table the key is looked up directly. Other values use a Get whose success is the answer.
SQInteger obj_rawin(HSQUIRRELVM v)
{
    SQObjectPtr ignored;
    SQObjectPtr self = ARG(1);
    bool r =
        self._type == OT_TABLE ? _table(self)->Find(ARG(2)) != nullptr : v->Get(self, ARG(2), ignored, true, false);
    return Return(v, SQObjectPtr(r));
}

// Builds each type's delegate table from its entry list and then adds the array, class and
// instance delegates.
void InitDefaultDelegates(SQSharedState* ss)
{
    ss->m_numberDelegate = CreateFunctionTable(ss, kNumberDelegate);
    ss->m_stringDelegate = CreateFunctionTable(ss, kStringDelegate);
    ss->m_tableDelegate = CreateFunctionTable(ss, kTableDelegate);
    ss->m_closureDelegate = CreateFunctionTable(ss, kClosureDelegate);
    ss->m_generatorDelegate = CreateFunctionTable(ss, kGeneratorDelegate);
    ss->m_threadDelegate = CreateFunctionTable(ss, kThreadDelegate);
    ss->m_weakrefDelegate = CreateFunctionTable(ss, kWeakrefDelegate);
    AddArrayDelegates(ss);
}
