// Default delegates of arrays, classes and instances.
#include "SqDelegates.h"

namespace
{
// ARG(1) is `this` (the array, class or instance), and the call's own arguments start at ARG(2).
// NARGS counts every value in the current frame, including `this`.
#define ARG(n) v->StackAt(n)
#define NARGS() (v->m_top - v->m_stackBase)

// Pushes the single result, and returns 1 to report one return value.
SQInteger Return(SQVM* v, const SQObject& o)
{
    v->Push(o);
    return 1;
}

SQValueVector& Values(SQVM* v)
{
    // This relies on ARG(1) being an array, which is what the "a" typemasks in kArrayDelegate
    // declare.
    return _array(ARG(1))->m_values;
}

SQInteger array_len(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(SQInteger(Values(v).size())));
}

SQInteger array_append(HSQUIRRELVM v)
{
    Values(v).push_back(ARG(2));
    return Return(v, ARG(1));
}

SQInteger array_extend(HSQUIRRELVM v)
{
    // The other array is copied first, so `a.extend(a)` on [1,2] gives [1,2,1,2] instead of
    // inserting a vector's range into itself.
    SQValueVector other = _array(ARG(2))->m_values;
    Values(v).insert(Values(v).end(), other.begin(), other.end());
    return Return(v, ARG(1));
}

SQInteger array_pop(HSQUIRRELVM v)
{
    if (Values(v).empty())
        v->Raise("empty array");
    // The value is moved out before pop_back so it survives the removal and can be returned.
    SQObjectPtr val = std::move(Values(v).back());
    Values(v).pop_back();
    return Return(v, val);
}

SQInteger array_top(HSQUIRRELVM v)
{
    if (Values(v).empty())
        v->Raise("top() on a empty array");
    return Return(v, Values(v).back());
}

SQInteger array_insert(HSQUIRRELVM v)
{
    SQInteger idx = ToInteger(ARG(2));
    // An index equal to the size is allowed and appends. With 3 elements, insert(3, x) adds at the
    // end, while 4 or -1 raise.
    if (idx < 0 || idx > SQInteger(Values(v).size()))
        v->Raise("index out of range");
    Values(v).insert(Values(v).begin() + idx, ARG(3));
    return Return(v, ARG(1));
}

SQInteger array_remove(HSQUIRRELVM v)
{
    SQInteger idx = ToInteger(ARG(2));
    if (idx < 0 || idx >= SQInteger(Values(v).size()))
        v->Raise("idx out of range");
    // The removed value is copied before erase so it can be returned.
    SQObjectPtr val = Values(v)[size_t(idx)];
    Values(v).erase(Values(v).begin() + idx);
    return Return(v, val);
}

SQInteger array_resize(HSQUIRRELVM v)
{
    SQInteger n = ToInteger(ARG(2));
    if (n < 0)
        v->Raise("resizing to negative length");
    // Lengths above 2^24 (16777216) elements are refused. Elements added by growth take the
    // optional third argument, or null.
    if (n > (SQInteger(1) << 24))
        v->Raise("array size too large");
    SQObjectPtr fill = NARGS() >= 3 ? SQObjectPtr(ARG(3)) : SQObjectPtr();
    Values(v).resize(size_t(n), fill);
    return Return(v, ARG(1));
}

// Heap sort in the order the stock library compares and swaps, so that a comparison function that
// is not a consistent order (one returning a bool, say) leaves the array as the stock VM leaves
// it. Works on a copy, so a comparison function that changes the array cannot break it.
class HeapSorter
{
public:
    HeapSorter(SQVM* v, SQValueVector& a, const SQObjectPtr& cmp) : m_v(v), m_a(a), m_cmp(cmp) {}

    void Sort()
    {
        const SQInteger n = SQInteger(m_a.size());
        if (n < 2) // nothing to order: the comparison function is not called
            return;
        // Indices are 0-based, with children of `root` at 2*root and 2*root+1. For n=5 the heap is
        // built by sifting 2, 1, then 0 over bottom 4, and the largest element is then swapped to
        // the end one step at a time.
        for (SQInteger i = n / 2; i >= 0; --i)
            SiftDown(i, n - 1);
        for (SQInteger i = n - 1; i >= 1; --i)
        {
            Swap(0, i);
            SiftDown(0, i - 1);
        }
    }

private:
    SQInteger Compare(const SQObjectPtr& x, const SQObjectPtr& y)
    {
        // Without a comparison function, the VM's own comparison orders the values.
        if (m_cmp._type == OT_NULL)
            return m_v->Compare(x, y);
        // The comparison function is called with the VM root as `this`, followed by the two
        // elements.
        SQObject args[3] = {m_v->m_root, x, y};
        SQObjectPtr r;
        if (!m_v->CallWith(m_cmp, args, 3, r, false))
        {
            // A failure that left no string error gets a generic message. Either way, SQVMError
            // unwinds out of the whole sort.
            if (m_v->m_lastError._type != OT_STRING)
                m_v->Raise("compare func failed");
            throw SQVMError();
        }
        switch (r._type)
        {
        case OT_INTEGER:
        case OT_BOOL:
            // Bools are read through the integer field. Floats are truncated, so a result of -0.5
            // counts as equal.
            return _integer(r);
        case OT_FLOAT:
            return SQInteger(_float(r));
        default:
            m_v->Raise("numeric value expected as return value of the compare function");
        }
    }

    // Exchanges two elements as raw values: each reference moves with its value, so no count changes.
    void Swap(SQInteger x, SQInteger y) { std::swap<SQObject>(m_a[size_t(x)], m_a[size_t(y)]); }

    void SiftDown(SQInteger root, SQInteger bottom)
    {
        while (root * 2 <= bottom)
        {
            // At root 0 the first child is the root itself, so a consistent comparison returns at
            // the next check. A comparison that ranks an element below itself reaches the
            // inconsistency error instead.
            SQInteger child = root * 2;
            // the next level's pair is a cache miss on a large array: start loading it while this
            // level's comparisons run
            if (child * 2 + 2 <= bottom)
            {
                __builtin_prefetch(&m_a[size_t(child * 2)]);
                __builtin_prefetch(&m_a[size_t(child * 2 + 2)]);
            }
            // Picks the greater of the two children; on a tie it takes the second.
            if (child != bottom && Compare(m_a[size_t(child)], m_a[size_t(child + 1)]) <= 0)
                ++child;
            // The sift stops as soon as the parent is not below the chosen child.
            if (Compare(m_a[size_t(root)], m_a[size_t(child)]) >= 0)
                return;
            if (root == child)
                m_v->Raise("inconsistent compare function");
            Swap(root, child);
            root = child;
        }
    }

    SQVM* m_v;
    // Both are references, so the vector and the comparison function must outlive the sorter, as
    // the locals of array_sort do.
    SQValueVector& m_a;
    const SQObjectPtr& m_cmp;
};

SQInteger array_sort(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1);
    SQObjectPtr cmp = NARGS() >= 2 ? SQObjectPtr(ARG(2)) : SQObjectPtr();
    SQValueVector copy = _array(self)->m_values; // the comparator may change the array
    HeapSorter(v, copy, cmp).Sort();
    // The sorted copy replaces the array's contents. Any change the comparison function made to
    // the real array during the sort is discarded.
    _array(self)->m_values.swap(copy);
    return Return(v, self);
}

SQInteger array_reverse(HSQUIRRELVM v)
{
    SQValueVector& a = Values(v);
    // Swaps pairs from both ends until they meet. For 4 elements that is (0,3) and (1,2); a middle
    // element is left in place.
    for (size_t i = 0, j = a.size(); i + 1 < j; ++i, --j)
        std::swap(a[i], a[j - 1]);
    return Return(v, ARG(1));
}

SQInteger array_slice(HSQUIRRELVM v)
{
    SQInteger len = SQInteger(Values(v).size());
    SQInteger start = NARGS() >= 2 ? ToInteger(ARG(2)) : 0;
    // A missing or null end means the array's length.
    SQInteger end = NARGS() >= 3 && ARG(3)._type != OT_NULL ? ToInteger(ARG(3)) : len;
    // Negative indexes count from the end. For length 5, slice(-2) gives start 3 and end 5, that
    // is two elements.
    if (start < 0)
        start += len;
    if (end < 0)
        end += len;
    // Order is checked before range, so slice(4, 2) reports wrong indexes even when both are in
    // range.
    if (start > end)
        v->Raise("wrong indexes");
    if (start < 0 || end > len)
        v->Raise("slice out of range");
    SQArray* a = new SQArray(v->m_ss, 0);
    SQObjectPtr res(OT_ARRAY, a);
    a->m_values.assign(Values(v).begin() + start, Values(v).begin() + end);
    return Return(v, res);
}

SQInteger array_clear(HSQUIRRELVM v)
{
    Values(v).clear();
    return Return(v, ARG(1));
}

// Calls fn(value, [index], [array]) with as many arguments as it takes.
bool CallElement(SQVM* v, const SQObjectPtr& fn, const SQObjectPtr& self, SQInteger idx, SQObjectPtr& result)
{
    // Counts include the `this` slot. Varargs closures and natives without a positive check count
    // receive all four arguments. A prototype count of 2 passes only root and the value.
    SQInteger nparams = 4;
    if (fn._type == OT_CLOSURE && !_closure(fn)->m_proto->m_varargs)
        nparams = std::min<SQInteger>(4, _closure(fn)->m_proto->m_nparams);
    else if (fn._type == OT_NATIVECLOSURE && _nativeclosure(fn)->m_nparamscheck > 0)
        nparams = std::min<SQInteger>(4, _nativeclosure(fn)->m_nparamscheck);
    const SQValueVector& a = _array(self)->m_values;
    // The index is rechecked on every call, because an earlier callback may have shrunk the array.
    if (size_t(idx) >= a.size())
        v->Raise("the array was modified while iterating");
    SQObject args[4] = {v->m_root, a[size_t(idx)], SQObjectPtr(idx), self};
    return v->CallWith(fn, args, nparams < 2 ? 2 : nparams, result, false);
}

SQInteger array_map_apply(HSQUIRRELVM v, bool inPlace)
{
    SQObjectPtr self = ARG(1), fn = ARG(2);
    SQArray* out = new SQArray(v->m_ss, 0);
    SQObjectPtr res(OT_ARRAY, out);
    // The size is reread each pass, so elements appended by the callback are also visited.
    for (SQInteger i = 0; i < SQInteger(_array(self)->m_values.size()); ++i)
    {
        SQObjectPtr r;
        if (!CallElement(v, fn, self, i, r))
            return SQ_ERROR;
        // apply writes each result back while the slot still exists; results past a shrunken end
        // go to `out`, which apply then discards. map collects every result into the new array.
        if (inPlace && size_t(i) < _array(self)->m_values.size())
            _array(self)->m_values[size_t(i)] = r;
        else
            out->m_values.push_back(r);
    }
    return Return(v, inPlace ? self : res);
}
SQInteger array_map(HSQUIRRELVM v)
{
    return array_map_apply(v, false);
}
SQInteger array_apply(HSQUIRRELVM v)
{
    return array_map_apply(v, true);
}

SQInteger array_reduce(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1), fn = ARG(2);
    // The fold runs over a copy, so callbacks that change the array do not affect it.
    SQValueVector a = _array(self)->m_values;
    size_t i = 0;
    SQObjectPtr acc;
    if (NARGS() >= 3)
    {
        acc = ARG(3);
    }
    else
    {
        // An empty array with no initial value returns no value at all. Without an initial value,
        // [1,2,3] folds as fn(fn(1,2),3).
        if (a.empty())
            return 0;
        acc = a[i++];
    }
    for (; i < a.size(); ++i)
    {
        SQObject args[3] = {v->m_root, acc, a[i]};
        SQObjectPtr r;
        if (!v->CallWith(fn, args, 3, r, false))
            return SQ_ERROR;
        acc = r;
    }
    return Return(v, acc);
}

SQInteger array_filter(HSQUIRRELVM v)
{
    SQObjectPtr self = ARG(1), fn = ARG(2);
    SQValueVector a = _array(self)->m_values;
    SQArray* out = new SQArray(v->m_ss, 0);
    SQObjectPtr res(OT_ARRAY, out);
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Unlike map, the callback receives the index before the value. Elements whose result is
        // not false are kept.
        SQObject args[3] = {v->m_root, SQObjectPtr(SQInteger(i)), a[i]};
        SQObjectPtr r;
        if (!v->CallWith(fn, args, 3, r, false))
            return SQ_ERROR;
        if (!IsFalse(r))
            out->m_values.push_back(a[i]);
    }
    return Return(v, res);
}

SQInteger array_find(HSQUIRRELVM v)
{
    const SQValueVector& a = Values(v);
    // Returns the first index whose element IsEqual reports equal; when nothing matches, no value
    // is returned.
    for (size_t i = 0; i < a.size(); ++i)
        if (v->IsEqual(a[i], ARG(2)))
            return Return(v, SQObjectPtr(SQInteger(i)));
    return 0;
}

SQInteger class_instance(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(OT_INSTANCE, _class(ARG(1))->CreateInstance()));
}

SQInteger class_getbase(HSQUIRRELVM v)
{
    SQClass* base = _class(ARG(1))->m_base;
    return Return(v, base ? SQObjectPtr(OT_CLASS, base) : SQObjectPtr());
}

SQInteger class_getattributes(HSQUIRRELVM v)
{
    // The key is pushed so that sq_getattributes on `this` at index 1 consumes it and leaves the
    // attributes as the single result.
    v->Push(ARG(2));
    if (SQ_FAILED(sq_getattributes(v, 1)))
        return SQ_ERROR;
    return 1;
}

SQInteger class_setattributes(HSQUIRRELVM v)
{
    // The key and value are pushed for sq_setattributes, which replaces them with the previous
    // attributes; that becomes the result.
    v->Push(ARG(2));
    v->Push(ARG(3));
    if (SQ_FAILED(sq_setattributes(v, 1)))
        return SQ_ERROR;
    return 1;
}

SQInteger class_newmember_impl(HSQUIRRELVM v, bool raw)
{
    SQObjectPtr self = ARG(1);
    if (ARG(2)._type == OT_NULL)
        v->Raise("null cannot be used as index");
    // Arguments are key, value, optional attributes, and an optional static flag taken from
    // truthiness.
    bool isStatic = NARGS() >= 5 && !IsFalse(ARG(5));
    SQObjectPtr attrs = NARGS() >= 4 ? SQObjectPtr(ARG(4)) : SQObjectPtr();
    // A closure member records the class's base, not the class itself.
    if (ARG(3)._type == OT_CLOSURE)
        _closure(ARG(3))->m_base = _class(self)->m_base;
    if (!v->AddClassMember(_class(self), ARG(2), ARG(3), attrs, isStatic, raw))
        v->Raise("trying to modify a class that has already been instantiated");
    return 0;
}
SQInteger class_newmember(HSQUIRRELVM v)
{
    return class_newmember_impl(v, false);
}
SQInteger class_rawnewmember(HSQUIRRELVM v)
{
    return class_newmember_impl(v, true);
}

SQInteger instance_getclass(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(OT_CLASS, _instance(ARG(1))->m_class));
}

// Each table ends with an all-null entry. Entries give the name, the function, a parameter count
// and a typemask.
const SQRegEntry kArrayDelegate[] = {
    {"len", array_len, 1, "a"},           {"append", array_append, 2, "a"},   {"push", array_append, 2, "a"},
    {"extend", array_extend, 2, "aa"},    {"pop", array_pop, 1, "a"},         {"top", array_top, 1, "a"},
    {"insert", array_insert, 3, "an"},    {"remove", array_remove, 2, "an"},  {"resize", array_resize, -2, "an"},
    {"sort", array_sort, -1, "ac"},       {"reverse", array_reverse, 1, "a"}, {"slice", array_slice, -1, "ann|o"},
    {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."}, {"clear", array_clear, 1, "a"},
    {"map", array_map, 2, "ac"},          {"apply", array_apply, 2, "ac"},    {"reduce", array_reduce, -2, "ac"},
    {"filter", array_filter, 2, "ac"},    {"find", array_find, 2, "a."},      {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kClassDelegate[] = {{"instance", class_instance, 1, "y"},
                                     {"getattributes", class_getattributes, 2, "y."},
                                     {"setattributes", class_setattributes, 3, "y.."},
                                     {"rawin", obj_rawin, 2, "y"},
                                     {"weakref", obj_weakref, 1, nullptr},
                                     {"tostring", obj_tostring, 1, "."},
                                     {"rawget", obj_rawget, 2, "y"},
                                     {"rawset", obj_rawset, 3, "y"},
                                     {"newmember", class_newmember, -3, "y"},
                                     {"rawnewmember", class_rawnewmember, -3, "y"},
                                     {"getbase", class_getbase, 1, "y"},
                                     {nullptr, nullptr, 0, nullptr}};

const SQRegEntry kInstanceDelegate[] = {{"getclass", instance_getclass, 1, "x"}, {"rawin", obj_rawin, 2, "x"},
                                        {"weakref", obj_weakref, 1, nullptr},    {"tostring", obj_tostring, 1, "."},
                                        {"rawget", obj_rawget, 2, "x"},          {"rawset", obj_rawset, 3, "x"},
                                        {nullptr, nullptr, 0, nullptr}};
} // namespace

void AddArrayDelegates(SQSharedState* ss)
{
    // Fills the shared state's array, class and instance delegates from the registries above.
    ss->m_arrayDelegate = CreateFunctionTable(ss, kArrayDelegate);
    ss->m_classDelegate = CreateFunctionTable(ss, kClassDelegate);
    ss->m_instanceDelegate = CreateFunctionTable(ss, kInstanceDelegate);
}
