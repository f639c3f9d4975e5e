// The object protocol of the VM: indexing with delegation and metamethods, arithmetic,
// comparison, conversion to string, cloning and iteration.
#include "SqVM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Bounds the delegate walks in Get and GetMetaMethod. A chain that loops back on itself ends after
// 64 steps instead of spinning, and a slot further up than that is treated as missing.
constexpr int kMaxDelegateDepth = 64;                      // a delegate chain longer than this is taken as a loop
// This is 2^28 = 268,435,456 bytes. Arith and AppendInPlace check the summed lengths of both
// strings against it before any buffer is sized.
constexpr SQInteger kMaxStringLength = SQInteger(1) << 28; // concatenation refuses to build more

// Callers pass only the five arithmetic opcodes. Any opcode other than the four named is taken as
// modulo, which matches the default branches of Arith.
SQMetaMethod ArithMetaMethod(SQOpcode op)
{
    switch (op)
    {
    case OP_ADD:
        return MT_ADD;
    case OP_SUB:
        return MT_SUB;
    case OP_MUL:
        return MT_MUL;
    case OP_DIV:
        return MT_DIV;
    default:
        return MT_MODULO;
    }
}

// Gives the operator character for Arith's error message, using the same fallback to '%' as
// ArithMetaMethod so the two stay in step.
char ArithChar(SQOpcode op)
{
    switch (op)
    {
    case OP_ADD:
        return '+';
    case OP_SUB:
        return '-';
    case OP_MUL:
        return '*';
    case OP_DIV:
        return '/';
    default:
        return '%';
    }
}
} // namespace

// Both closure kinds and function prototypes report "function". The trailing "unknown" is reached
// only for a type value outside the listed cases.
const char* GetTypeName(SQObjectType t)
{
    switch (t)
    {
    case OT_NULL:
        return "null";
    case OT_INTEGER:
        return "integer";
    case OT_FLOAT:
        return "float";
    case OT_BOOL:
        return "bool";
    case OT_STRING:
        return "string";
    case OT_TABLE:
        return "table";
    case OT_ARRAY:
        return "array";
    case OT_USERDATA:
        return "userdata";
    case OT_CLOSURE:
    case OT_NATIVECLOSURE:
        return "function";
    case OT_GENERATOR:
        return "generator";
    case OT_USERPOINTER:
        return "userpointer";
    case OT_THREAD:
        return "thread";
    case OT_FUNCPROTO:
        return "function";
    case OT_CLASS:
        return "class";
    case OT_INSTANCE:
        return "instance";
    case OT_WEAKREF:
        return "weakref";
    case OT_OUTER:
        return "outer";
    }
    return "unknown";
}

// Describes a value without calling into script (no _tostring), so building an error message
// cannot raise a second error. Strings give their raw bytes, numbers their digits, and anything
// else just its type name.
std::string SQVM::PrintObject(const SQObject& o)
{
    char buf[64];
    switch (o._type)
    {
    case OT_STRING: // messages quote at most 50 bytes of a string, as the reference's do
        // For example, a 120-byte key prints as its first 50 bytes, with no quotes or ellipsis
        // added. The length comes from m_len, so embedded zero bytes are kept.
        return std::string(_string(o)->m_val, std::min<size_t>(size_t(_string(o)->m_len), 50));
    case OT_INTEGER:
        snprintf(buf, sizeof(buf), "%lld", (long long)_integer(o));
        break;
    case OT_FLOAT:
        // This gives more digits than ToString's "%g". For 1.23456789, ToString prints 1.23457 but
        // a message prints 1.23456789.
        snprintf(buf, sizeof(buf), "%.14g", double(_float(o)));
        break;
    default:
        snprintf(buf, sizeof(buf), "%s", GetTypeName(o._type));
        break;
    }
    return buf;
}

// Only tables and userdata carry a delegate of their own, and it may be null. Other types get
// their built-in methods from DefaultDelegate, inside Get.
SQTable* SQVM::GetDelegate(const SQObject& o) const
{
    if (o._type == OT_TABLE)
        return _table(o)->m_delegate;
    if (o._type == OT_USERDATA)
        return _userdata(o)->m_delegate;
    return nullptr;
}

// Tables and userdata search their delegate chain but not themselves, and the first delegate
// holding the name decides: a null stored there hides any entry further up and makes the result
// false. Instances and classes read the class's m_metamethods slot directly. `closure` may be
// overwritten even when the result is false.
bool SQVM::GetMetaMethod(const SQObject& self, SQMetaMethod mm, SQObjectPtr& closure) const
{
    switch (self._type)
    {
    case OT_TABLE:
    case OT_USERDATA:
    {
        SQTable* d = GetDelegate(self);
        for (int depth = 0; d && depth < kMaxDelegateDepth; ++depth, d = d->m_delegate)
            if (d->Get(m_ss->m_metaNames[mm], closure))
                return closure._type != OT_NULL;
        return false;
    }
    case OT_INSTANCE:
        closure = _instance(self)->m_class->m_metamethods[mm];
        return closure._type != OT_NULL;
    case OT_CLASS:
        closure = _class(self)->m_metamethods[mm];
        return closure._type != OT_NULL;
    default:
        return false;
    }
}

// Places `self` before the arguments, so it becomes `this` of the call. The fixed array holds
// `self` plus up to three arguments; the callers in this file pass at most three.
bool SQVM::CallMetaMethod(const SQObject& closure, const SQObject& self, const SQObject* args, SQInteger nargs,
                          SQObjectPtr& result)
{
    SQObject all[4];
    all[0] = self;
    for (SQInteger i = 0; i < nargs && i < 3; ++i)
        all[i + 1] = args[i];
    // With raiseError false, the error handler is not run here. On failure m_lastError holds the
    // error, and the callers in this file turn that into SQVMError.
    return CallWith(closure, all, nargs + 1, result, false); // the caller decides who hears of an error
}

// Returns the built-in method table for the value's type from the shared state. Get consults it
// last, after own slots, delegates and _get. Null, userpointer, userdata and any other unlisted
// type get none.
static SQTable* DefaultDelegate(SQSharedState* ss, const SQObject& self)
{
    const SQObjectPtr* d = nullptr;
    switch (self._type)
    {
    case OT_TABLE:
        d = &ss->m_tableDelegate;
        break;
    case OT_ARRAY:
        d = &ss->m_arrayDelegate;
        break;
    case OT_STRING:
        d = &ss->m_stringDelegate;
        break;
    case OT_INTEGER:
    case OT_FLOAT:
    case OT_BOOL:
        d = &ss->m_numberDelegate;
        break;
    case OT_CLOSURE:
    case OT_NATIVECLOSURE:
        d = &ss->m_closureDelegate;
        break;
    case OT_GENERATOR:
        d = &ss->m_generatorDelegate;
        break;
    case OT_THREAD:
        d = &ss->m_threadDelegate;
        break;
    case OT_CLASS:
        d = &ss->m_classDelegate;
        break;
    case OT_INSTANCE:
        d = &ss->m_instanceDelegate;
        break;
    case OT_WEAKREF:
        d = &ss->m_weakrefDelegate;
        break;
    default:
        return nullptr;
    }
    // A shared-state slot that does not hold a table yields no delegate, so the lookup simply
    // misses.
    return d->_type == OT_TABLE ? _table(*d) : nullptr;
}

// Looks in the object's own storage first, then (unless raw) in its delegates, then its _get
// metamethod, then the type's default delegate. throwMissing chooses between raising "does not
// exist" and returning false.
bool SQVM::Get(const SQObject& self, const SQObject& key, SQObjectPtr& dest, bool raw, bool throwMissing)
{
    switch (self._type)
    {
    case OT_TABLE:
    {
        if (_table(self)->Get(key, dest))
            return true;
        // Raw lookups also skip _get and the default delegate, so a raw get of a built-in method
        // name on a table fails.
        if (raw)
            break;
        SQTable* d = _table(self)->m_delegate;
        for (int depth = 0; d && depth < kMaxDelegateDepth; ++depth, d = d->m_delegate)
            if (d->Get(key, dest))
                return true;
        break;
    }
    case OT_ARRAY:
        // Numeric keys are converted with ToInteger. Non-numeric keys, such as a method name, fall
        // through to the default delegate. Negative indices are out of range for arrays, unlike
        // strings.
        if (self._type == OT_ARRAY && (key._type & SQOBJECT_NUMERIC))
        {
            SQInteger idx = ToInteger(key);
            SQValueVector& v = _array(self)->m_values;
            if (idx >= 0 && idx < SQInteger(v.size()))
            {
                dest = SlotValue(v[size_t(idx)]);
                return true;
            }
            if (throwMissing)
                Raise("the index '%s' does not exist", PrintObject(key).c_str());
            return false;
        }
        break;
    case OT_STRING:
        if (key._type & SQOBJECT_NUMERIC)
        {
            SQInteger idx = ToInteger(key);
            // For "abc", index -1 becomes 2 and reads 'c' (99). Index -4 becomes -1, which is
            // still out of range and misses.
            if (idx < 0) // counts from the end, as in the stock VM
                idx += _string(self)->m_len;
            if (idx >= 0 && idx < _string(self)->m_len)
            { // characters read as signed bytes, as in the reference: "\xe9"[0] is -23
                dest = SQObjectPtr(SQInteger(static_cast<signed char>(_string(self)->m_val[idx])));
                return true;
            }
            if (throwMissing)
                Raise("the index '%s' does not exist", PrintObject(key).c_str());
            return false;
        }
        break;
    // Misses on an instance go on to _get and the default delegate. Misses on a class go only to
    // the default delegate, since _get applies to tables, instances and userdata.
    case OT_INSTANCE:
        if (_instance(self)->Get(key, dest))
            return true;
        break;
    case OT_CLASS:
        if (_class(self)->Get(key, dest))
            return true;
        break;
    case OT_USERDATA:
    {
        // A userdata consults only its direct delegate here, without following that delegate's own
        // chain. Raw lookups skip it.
        SQTable* d = _userdata(self)->m_delegate;
        if (d && !raw && d->Get(key, dest))
            return true;
        break;
    }
    // Weak references hold no slots of their own, so only the default delegate can answer.
    case OT_WEAKREF:
        break;
    // Indexing null never reaches the default-delegate step.
    case OT_NULL:
        if (throwMissing)
            Raise("the index '%s' does not exist", PrintObject(key).c_str());
        return false;
    default:
        break;
    }
    if (!raw)
    {
        SQObjectPtr mm;
        if ((self._type == OT_TABLE || self._type == OT_INSTANCE || self._type == OT_USERDATA) &&
            GetMetaMethod(self, MT_GET, mm))
        {
            SQObject args[2] = {self, key};
            // The metamethod receives `self` and the key, and its result becomes `dest`.
            if (CallWith(mm, args, 2, dest, false))
                return true;
            // A _get that throws null counts as a miss: the lookup goes on to the default delegate
            // and the throwMissing check. m_errorHandled is cleared so the discarded error does
            // not mark a later one as already reported.
            if (m_lastError._type != OT_NULL) // `throw null` from _get means "no such slot"
                throw SQVMError();
            m_errorHandled = false;
        }
        SQTable* dd = DefaultDelegate(m_ss, self);
        if (dd && dd->Get(key, dest))
            return true;
    }
    if (throwMissing)
        Raise("the index '%s' does not exist", PrintObject(key).c_str());
    return false;
}

// Only changes slots that can already take the value. Tables and instances try their own Set, then
// _set unless raw, then raise. Arrays raise directly with no metamethod, and classes and other
// types are refused outright. The default delegate is never consulted.
void SQVM::Set(const SQObject& self, const SQObject& key, const SQObject& val, bool raw)
{
    switch (self._type)
    {
    case OT_TABLE:
        // When the table's Set declines, the assignment goes on to _set and then to the
        // missing-index error. Adding a slot is NewSlot's job.
        if (_table(self)->Set(key, val))
            return;
        break;
    case OT_ARRAY:
        if (key._type & SQOBJECT_NUMERIC)
        {
            SQInteger idx = ToInteger(key);
            SQValueVector& v = _array(self)->m_values;
            if (idx >= 0 && idx < SQInteger(v.size()))
            {
                v[size_t(idx)] = val;
                return;
            }
            Raise("the index '%s' does not exist", PrintObject(key).c_str());
        }
        // Reached for non-numeric keys. Raise does not return, so control never falls into the
        // instance case.
        Raise("indexing array with %s", GetTypeName(key._type));
    case OT_INSTANCE:
        if (_instance(self)->Set(key, val))
            return;
        break;
    // A userdata has no storage of its own, so every assignment goes through _set or fails.
    case OT_USERDATA:
        break;
    default: // class members change only through `<-` and rawset
        Raise("trying to set '%s'", GetTypeName(self._type));
    }
    if (!raw)
    {
        SQObjectPtr mm;
        if (GetMetaMethod(self, MT_SET, mm))
        {
            SQObject args[3] = {self, key, val};
            SQObjectPtr ignored;
            if (CallWith(mm, args, 3, ignored, false))
                return;
            // A _set that throws null makes the assignment end in the missing-index error below.
            // Any other thrown value propagates as SQVMError.
            if (m_lastError._type != OT_NULL)
                throw SQVMError();
        }
    }
    Raise("the index '%s' does not exist", PrintObject(key).c_str());
}

void SQVM::NewSlot(const SQObject& self, const SQObject& key, const SQObject& val, bool isStatic)
{
    // A null key is refused before the type is examined, for every kind of container.
    if (key._type == OT_NULL)
        Raise("null cannot be used as index");
    switch (self._type)
    {
    case OT_TABLE:
    {
        SQObjectPtr mm;
        // _newslot runs only when the table has a delegate and the key is absent. Existing keys
        // are overwritten directly, and a table without a delegate never consults it. If _newslot
        // does not create the key, the next `<-` on that key calls it again.
        if (_table(self)->m_delegate && !_table(self)->Find(key) && GetMetaMethod(self, MT_NEWSLOT, mm))
        {
            SQObject args[2] = {key, val};
            SQObjectPtr ignored;
            if (!CallMetaMethod(mm, self, args, 2, ignored))
                throw SQVMError();
            return;
        }
        _table(self)->NewSlot(key, val);
        return;
    }
    case OT_CLASS:
        // A closure stored in a class has its m_base set from the class's m_base before insertion.
        // This changes the closure object itself.
        if (val._type == OT_CLOSURE)
            _closure(val)->m_base = _class(self)->m_base;
        // The class's NewSlot returns false once the class refuses changes, and that becomes this
        // error.
        if (!_class(self)->NewSlot(m_ss, key, val, isStatic))
            Raise("trying to modify a class that has already been instantiated");
        return;
    case OT_INSTANCE:
        Raise("class instances do not support the new slot operator");
    default:
        Raise("indexing %s with %s", GetTypeName(self._type), GetTypeName(key._type));
    }
}

// The removed value is returned in `removed`. A table's own slot is removed without consulting
// _delslot. _delslot is tried, unless raw, only for a missing table key, a userdata or an
// instance.
void SQVM::DeleteSlot(const SQObject& self, const SQObject& key, SQObjectPtr& removed, bool raw)
{
    if (self._type != OT_TABLE && self._type != OT_USERDATA && self._type != OT_INSTANCE)
        Raise("attempt to delete a slot from a %s", GetTypeName(self._type));
    // The value is read into `removed` before Remove, so the caller still holds it after the slot
    // is gone.
    if (self._type == OT_TABLE && _table(self)->Get(key, removed))
    {
        _table(self)->Remove(key);
        return;
    }
    SQObjectPtr mm;
    if (!raw && GetMetaMethod(self, MT_DELSLOT, mm))
    {
        SQObjectPtr k(key);
        if (!CallMetaMethod(mm, self, &k, 1, removed))
            throw SQVMError();
        return;
    }
    if (self._type == OT_INSTANCE)
        Raise("cannot delete a slot from instance");
    Raise("the index '%s' does not exist", PrintObject(key).c_str());
}

// Returns false only when the left operand has no such metamethod; a metamethod that fails throws
// SQVMError. Only `a` is asked, so 1 + obj never reaches obj's _add.
bool SQVM::ArithMeta(SQMetaMethod mm, const SQObject& a, const SQObject& b, SQObjectPtr& dest)
{
    SQObjectPtr closure;
    if (!GetMetaMethod(a, mm, closure))
        return false;
    SQObjectPtr arg(b);
    if (!CallMetaMethod(closure, a, &arg, 1, dest))
        throw SQVMError();
    return true;
}

bool SQVM::AppendInPlace(SQObjectPtr& dest, const SQObject& tail)
{
    if (dest._type != OT_STRING || tail._type != OT_STRING)
        return false;
    SQString* s = _string(dest);
    // In-place extension applies only when dest holds the sole reference, nothing weakly refers to
    // the string, m_table is set, and the result stays within kMaxStringLength. Otherwise nothing
    // changes and the caller concatenates normally.
    if (s->m_ref != 1 || s->m_weakref || !s->m_table || s->m_len + _string(tail)->m_len > kMaxStringLength)
        return false;
    SQString* result = m_ss->m_strings.Append(s, _string(tail)->m_val, _string(tail)->m_len);
    // Replacing dest with the interned string releases `s`, so only one string with those bytes
    // remains.
    if (result != s)
        dest = MakeString(result); // an equal string was interned already; drops `s`
    return true;
}

// Tries these cases in order: integer with integer, mixed numbers as floats, string plus string,
// string plus anything through ToString, and the left operand's arithmetic metamethod. Anything
// else raises.
void SQVM::Arith(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest)
{
    if (a._type == OT_INTEGER && b._type == OT_INTEGER)
    {
        // The arithmetic is done unsigned so that add, subtract and multiply wrap modulo 2^64
        // instead of overflowing a signed value. For example, the largest integer plus 1 gives the
        // smallest.
        uint64_t x = uint64_t(_integer(a)), y = uint64_t(_integer(b));
        switch (op)
        {
        case OP_ADD:
            dest = SQObjectPtr(SQInteger(x + y));
            return;
        case OP_SUB:
            dest = SQObjectPtr(SQInteger(x - y));
            return;
        case OP_MUL:
            dest = SQObjectPtr(SQInteger(x * y));
            return;
        case OP_DIV:
            if (y == 0)
                Raise("division by zero");
            // Dividing by -1 is done as an unsigned negation, so the smallest integer divided by
            // -1 wraps back to itself. Other divisions truncate toward zero: -7 / 2 is -3.
            dest = SQObjectPtr(_integer(b) == -1 ? SQInteger(0 - x) : _integer(a) / _integer(b));
            return;
        default:
            if (y == 0)
                Raise("modulo by zero");
            // Any value modulo -1 is 0, which avoids the overflowing smallest % -1. Otherwise the
            // sign follows the dividend: -7 % 3 is -1.
            dest = SQObjectPtr(_integer(b) == -1 ? SQInteger(0) : _integer(a) % _integer(b));
            return;
        }
    }
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC))
    {
        // Zero divisors are not checked on this path: 1.0 / 0 gives infinity and 0.0 / 0 gives
        // NaN. Modulo uses fmod, whose result takes the dividend's sign.
        SQFloat x = ToFloat(a), y = ToFloat(b);
        switch (op)
        {
        case OP_ADD:
            dest = SQObjectPtr(x + y);
            return;
        case OP_SUB:
            dest = SQObjectPtr(x - y);
            return;
        case OP_MUL:
            dest = SQObjectPtr(x * y);
            return;
        case OP_DIV:
            dest = SQObjectPtr(x / y);
            return;
        default:
            dest = SQObjectPtr(SQFloat(fmod(x, y)));
            return;
        }
    }
    if (op == OP_ADD && a._type == OT_STRING && b._type == OT_STRING)
    { // one copy, into the new string
        SQString* x = _string(a);
        SQString* y = _string(b);
        // The length check comes before the buffer grows. The thread-local buffer only ever grows
        // and is reused by later concatenations on the same thread.
        if (x->m_len + y->m_len > kMaxStringLength)
            Raise("string too long");
        static thread_local std::vector<char> buffer; // not the scratchpad: natives may hold that
        if (buffer.size() < size_t(x->m_len + y->m_len))
            buffer.resize(size_t(x->m_len + y->m_len));
        memcpy(buffer.data(), x->m_val, size_t(x->m_len));
        memcpy(buffer.data() + x->m_len, y->m_val, size_t(y->m_len));
        dest = MakeString(m_ss->NewString(buffer.data(), x->m_len + y->m_len));
        return;
    }
    // ToString may run a _tostring metamethod, which can raise. For example, "n=" + 5 gives "n=5",
    // and 1.5 + "x" gives "1.5x".
    if (op == OP_ADD && (a._type == OT_STRING || b._type == OT_STRING))
    { // joining with a string wins over `_add`: the object takes part through `_tostring`
        SQObjectPtr sa, sb;
        ToString(a, sa);
        ToString(b, sb);
        if (_string(sa)->m_len + _string(sb)->m_len > kMaxStringLength)
            Raise("string too long");
        std::string s;
        s.reserve(size_t(_string(sa)->m_len + _string(sb)->m_len));
        s.append(_string(sa)->m_val, size_t(_string(sa)->m_len));
        s.append(_string(sb)->m_val, size_t(_string(sb)->m_len));
        dest = MakeString(m_ss->NewString(s.data(), SQInteger(s.size())));
        return;
    }
    // Only the left operand's metamethod is looked up. A table, instance or userdata on the right
    // alone leads to the error below.
    if ((a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) &&
        ArithMeta(ArithMetaMethod(op), a, b, dest))
        return;
    Raise("arith op %c on between '%s' and '%s'", ArithChar(op), GetTypeName(a._type), GetTypeName(b._type));
}

void SQVM::Bitwise(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest)
{
    // Both operands must be integers; floats are refused rather than converted.
    if (a._type != OT_INTEGER || b._type != OT_INTEGER)
        Raise("bitwise op between '%s' and '%s'", GetTypeName(a._type), GetTypeName(b._type));
    SQInteger x = _integer(a), y = _integer(b);
    // Only the low six bits of the count are used. 1 << 65 uses a count of 1 and gives 2, and a
    // count of -1 becomes 63.
    unsigned shift = unsigned(y) & 63; // larger counts wrap instead of being undefined
    switch (op)
    {
    case OP_BAND:
        dest = SQObjectPtr(x & y);
        return;
    case OP_BOR:
        dest = SQObjectPtr(x | y);
        return;
    case OP_BXOR:
        dest = SQObjectPtr(x ^ y);
        return;
    case OP_SHL:
        // Shifting as unsigned gives defined results when bits pass the sign: 1 << 63 is the
        // smallest integer.
        dest = SQObjectPtr(SQInteger(uint64_t(x) << shift));
        return;
    case OP_SHR:
        // This shift keeps the sign, so -8 >> 1 is -4. The default branch shifts unsigned and
        // turns -8 into a large positive value.
        dest = SQObjectPtr(x >> shift);
        return;
    default:
        dest = SQObjectPtr(SQInteger(uint64_t(x) >> shift));
        return;
    }
}

// Numbers give -1, 0 or 1. Strings and _cmp can give any integer, which `<=>` hands on unchanged.
SQInteger SQVM::Compare(const SQObject& a, const SQObject& b)
{
    if (a._type == OT_INTEGER && b._type == OT_INTEGER)
        return _integer(a) < _integer(b) ? -1 : (_integer(a) > _integer(b) ? 1 : 0);
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC))
    {
        SQFloat x = ToFloat(a), y = ToFloat(b);
        // With NaN on either side, both tests fail and the result is 1, in either operand order.
        return x == y ? 0 : (x < y ? -1 : 1); // NaN compares as greater, as in the reference
    }
    if (a._type == OT_STRING && b._type == OT_STRING)
    { // C-string order, and `<=>` gives the difference of the first differing bytes, as in the stock VM
        const unsigned char* x = reinterpret_cast<const unsigned char*>(_string(a)->m_val);
        const unsigned char* y = reinterpret_cast<const unsigned char*>(_string(b)->m_val);
        // The loop stops at the first zero byte of `a`, so bytes after an embedded zero are not
        // compared. "abc" against "abd" gives 'c' - 'd' = -1, and "ab" against "abc" gives 0 - 'c'
        // = -99.
        while (*x && *x == *y)
            ++x, ++y;
        return SQInteger(*x) - SQInteger(*y);
    }
    if (a._type == b._type)
    {
        SQObjectPtr mm;
        // _cmp is tried only when both operands have the same type, and it is looked up on the
        // left operand.
        if ((a._type & SQOBJECT_DELEGABLE) && GetMetaMethod(a, MT_CMP, mm))
        {
            SQObjectPtr arg(b), res;
            if (!CallMetaMethod(mm, a, &arg, 1, res))
                throw SQVMError();
            if (res._type != OT_INTEGER)
                Raise("_cmp must return an integer");
            return _integer(res); // `<=>` passes the result on unchanged
        }
        if (a._type == OT_NULL)
            return 0;
        // A bool stores 0 or 1 in its integer field, so false sorts before true.
        if (a._type == OT_BOOL)
            return _integer(a) < _integer(b) ? -1 : (_integer(a) > _integer(b) ? 1 : 0);
        // other objects of one type have no order but their identity, as in the stock VM
        const uintptr_t x = uintptr_t(a._unVal.pUserPointer), y = uintptr_t(b._unVal.pUserPointer);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // For operands of different, non-numeric types, null sorts first: null <=> "a" is -1. Any
    // other mixed pair raises.
    if (a._type == OT_NULL) // null sorts before everything
        return -1;
    if (b._type == OT_NULL)
        return 1;
    Raise("comparison between '%s' and '%s'", PrintObject(a).c_str(), PrintObject(b).c_str());
}

bool SQVM::IsEqual(const SQObject& a, const SQObject& b)
{
    // Values of the same type use RawEqual, with no metamethod. An integer and a float are
    // compared as floats, so 1 == 1.0 is true. Other mixed types are never equal.
    if (a._type == b._type)
        return RawEqual(a, b);
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC))
        return ToFloat(a) == ToFloat(b);
    return false;
}

// A string is returned as the same object. A table, instance or userdata uses _tostring when that
// returns a string. Otherwise every value gets a fixed textual form built in `buf` and interned.
void SQVM::ToString(const SQObject& o, SQObjectPtr& dest)
{
    char buf[96];
    switch (o._type)
    {
    case OT_STRING:
        dest = o;
        return;
    case OT_INTEGER:
        snprintf(buf, sizeof(buf), "%lld", (long long)_integer(o));
        break;
    case OT_FLOAT:
        // "%g" keeps six significant digits: 1.0 / 3 prints 0.333333, and 100.0 prints 100 with no
        // decimal point.
        snprintf(buf, sizeof(buf), "%g", double(_float(o)));
        break;
    case OT_BOOL:
        snprintf(buf, sizeof(buf), "%s", _integer(o) ? "true" : "false");
        break;
    case OT_NULL:
        snprintf(buf, sizeof(buf), "null");
        break;
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA:
    {
        SQObjectPtr mm;
        if (GetMetaMethod(o, MT_TOSTRING, mm))
        {
            // An error thrown by _tostring propagates. A result that is not a string is dropped in
            // favour of the "(type : address)" form.
            if (!CallMetaMethod(mm, o, nullptr, 0, dest))
                throw SQVMError();
            if (dest._type == OT_STRING)
                return;
            // any other result falls back to the plain form, as in the stock VM
        }
        snprintf(buf, sizeof(buf), "(%s : %p)", GetTypeName(o._type), static_cast<void*>(_refcounted(o)));
        break;
    }
    default:
        snprintf(buf, sizeof(buf), "(%s : %p)", GetTypeName(o._type), o._unVal.pUserPointer);
        break;
    }
    dest = MakeString(m_ss->NewString(buf));
}

// Whatever _typeof returns becomes the result without a type check. Only tables, instances and
// userdata consult it; every other value gets its type name.
void SQVM::TypeOf(const SQObject& o, SQObjectPtr& dest)
{
    if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA)
    {
        SQObjectPtr mm;
        if (GetMetaMethod(o, MT_TYPEOF, mm))
        {
            if (!CallMetaMethod(mm, o, nullptr, 0, dest))
                throw SQVMError();
            return;
        }
    }
    dest = MakeString(m_ss->NewString(GetTypeName(o._type)));
}

// Tables and instances are copied through their own Clone. An array gets a new SQArray whose value
// vector is copied, so the elements are shared by reference. Arrays return before the _cloned
// step.
void SQVM::Clone(const SQObject& o, SQObjectPtr& dest)
{
    SQObjectPtr copy;
    switch (o._type)
    {
    case OT_TABLE:
        copy = SQObjectPtr(OT_TABLE, _table(o)->Clone());
        break;
    case OT_ARRAY:
    {
        SQArray* a = new SQArray(m_ss, 0);
        copy = SQObjectPtr(OT_ARRAY, a);
        a->m_values = _array(o)->m_values;
        dest = copy;
        return;
    }
    case OT_INSTANCE:
        copy = SQObjectPtr(OT_INSTANCE, _instance(o)->Clone());
        break;
    default: // only tables, arrays and instances have copies; plain values too are refused
        Raise("cloning a %s", GetTypeName(o._type));
    }
    SQObjectPtr mm;
    // _cloned is looked up on the copy, not the original, and receives the original as its single
    // argument. Its result is ignored.
    if (GetMetaMethod(copy, MT_CLONED, mm))
    {
        SQObjectPtr orig(o), ignored;
        if (!CallMetaMethod(mm, copy, &orig, 1, ignored))
            throw SQVMError();
    }
    dest = copy;
}

// No metamethods are consulted. Classes and instances answer through their Get, and a userdata
// only through its direct delegate's own slots.
bool SQVM::In(const SQObject& key, const SQObject& container)
{
    SQObjectPtr ignored;
    switch (container._type)
    {
    case OT_TABLE: // the table's own slots only, not its delegates'
        return _table(container)->Find(key) != nullptr;
    case OT_ARRAY:
        if (key._type & SQOBJECT_NUMERIC)
        {
            SQInteger idx = ToInteger(key);
            return idx >= 0 && idx < SQInteger(_array(container)->m_values.size());
        }
        return false;
    case OT_STRING:
        if (key._type & SQOBJECT_NUMERIC)
        {
            const SQInteger idx = ToInteger(key), len = _string(container)->m_len;
            // For "abc", -3 to 2 are in, while 3 and -4 are not.
            return idx >= -len && idx < len; // a negative index counts from the end, as reading does
        }
        return false;
    case OT_INSTANCE:
        return _instance(container)->Get(key, ignored);
    case OT_CLASS:
        return _class(container)->Get(key, ignored);
    case OT_USERDATA:
        return _userdata(container)->m_delegate && _userdata(container)->m_delegate->Find(key);
    default: // nothing is in a value that holds nothing
        return false;
    }
}

// `iter` holds an integer position; anything else, such as null at the first step, starts at 0. On
// false, iter, key and val are left as they were for arrays and strings.
bool SQVM::Next(const SQObject& container, SQObjectPtr& iter, SQObjectPtr& key, SQObjectPtr& val)
{
    SQInteger it = iter._type == OT_INTEGER ? _integer(iter) : 0;
    switch (container._type)
    {
    case OT_TABLE:
    {
        SQInteger next = _table(container)->Next(it, key, val);
        if (next < 0)
            return false;
        iter.SetInteger(next);
        return true;
    }
    case OT_ARRAY:
    {
        SQValueVector& v = _array(container)->m_values;
        // The array's length is reread on every step, so elements appended during a foreach are
        // visited, and shrinking the array ends the loop early.
        if (it >= SQInteger(v.size()))
            return false;
        key.SetInteger(it);
        val = SlotValue(v[size_t(it)]);
        iter.SetInteger(it + 1);
        return true;
    }
    case OT_STRING:
        if (it >= _string(container)->m_len)
            return false;
        key.SetInteger(it);
        // Bytes come back as signed integers, the same way Get reads a string.
        val.SetInteger(static_cast<signed char>(_string(container)->m_val[it]));
        iter.SetInteger(it + 1);
        return true;
    case OT_CLASS:
    case OT_INSTANCE:
    {
        SQObjectPtr mm;
        // _nexti receives the previous iterator and returns the next key, with null ending the
        // loop. The returned key serves as both iterator and key. The value is read through a
        // non-raw Get, and a key that Get cannot find raises.
        if (container._type == OT_INSTANCE && GetMetaMethod(container, MT_NEXTI, mm))
        {
            SQObjectPtr prev(iter), next;
            if (!CallMetaMethod(mm, container, &prev, 1, next))
                throw SQVMError();
            if (next._type == OT_NULL)
                return false;
            iter = next;
            key = next;
            if (!Get(container, next, val, false, false))
                Raise("_nexti returned an invalid idx");
            return true;
        }
        if (container._type == OT_INSTANCE) // an instance is iterable only through `_nexti`
            Raise("_nexti failed");
        SQClass* cls = container._type == OT_CLASS ? _class(container) : _instance(container)->m_class;
        SQObjectPtr encoded;
        // The class's member table is walked position by position. The stored form in `encoded` is
        // ignored, and the value is read back through the class's Get.
        SQInteger next = cls->m_members->Next(it, key, encoded);
        if (next < 0)
            return false;
        iter.SetInteger(next);
        cls->Get(key, val);
        return true;
    }
    default:
        Raise("cannot iterate %s", GetTypeName(container._type));
    }
}
