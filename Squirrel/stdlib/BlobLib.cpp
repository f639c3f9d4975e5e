// The blob library: the `blob` class over CSqBlob and the byte-order helpers.
#include "Squirrel/sqstdblob.h"

#include "Squirrel/stdlib/Blob.h"
#include "Squirrel/stdlib/LibSupport.h"
#include "Squirrel/stdlib/StreamLib.h"

#include <cstring>

namespace
{
const char* const kBlobRegistryKey = "std_blob";

CSqBlob* GetBlob(HSQUIRRELVM v, SQInteger idx)
{
    CSqStream* stream = GetStream(v, idx);
    return stream ? stream->AsBlob() : nullptr;
}

// Binds a method body to the blob it is called on; an instance holding no blob raises.
template <SQInteger (*Method)(HSQUIRRELVM, CSqBlob&)> SQInteger OnBlob(HSQUIRRELVM v)
{
    CSqBlob* blob = GetBlob(v, 1);
    return blob ? Method(v, *blob) : sq_throwerror(v, "invalid blob");
}

// A zero-filled blob of size bytes, owned by the caller; null when memory runs out.
CSqBlob* NewBlob(size_t size)
{
    CSqBlob* blob = new CSqBlob();
    if (blob->Resize(size))
        return blob;
    delete blob;
    return nullptr;
}

// Checks a script-supplied size; on failure raises the error and returns false.
bool CheckBlobSize(HSQUIRRELVM v, SQInteger size, SQInteger& result)
{
    if (size < 0)
        result = sq_throwerror(v, "negative blob size");
    else if (size_t(size) > kMaxBlobSize)
        result = ThrowFormattedError(v, "blob size too large (at most %zu bytes)", kMaxBlobSize);
    else
        return true;
    return false;
}

SQInteger BlobConstructor(HSQUIRRELVM v)
{
    SQInteger size = 0;
    SQInteger result = 0;
    if (!GetOptionalInteger(v, 2, 0, size))
        return sq_throwerror(v, "integer size expected");
    if (size < 0)
        return sq_throwerror(v, "cannot create blob with negative size");
    if (!CheckBlobSize(v, size, result))
        return result;
    if (!IsStreamInstance(v, 1))
        return sq_throwerror(v, "blob constructor called on a foreign object");
    if (HoldsStream(v, 1))
        return sq_throwerror(v, "the blob is already constructed");
    CSqBlob* blob = NewBlob(size_t(size));
    if (!blob)
        return sq_throwerror(v, "out of memory");
    if (SQ_FAILED(AttachStream(v, 1, blob)))
        return sq_throwerror(v, "cannot construct the blob");
    return 0;
}

SQInteger BlobResize(HSQUIRRELVM v, CSqBlob& blob)
{
    SQInteger size = 0;
    SQInteger result = 0;
    sq_getinteger(v, 2, &size);
    if (!CheckBlobSize(v, size, result))
        return result;
    // Only ever shrinks, as in the reference: a larger size leaves the length as it is.
    if (size_t(size) < blob.GetSize())
        blob.Resize(size_t(size)); // shrinking never fails
    return 0;
}

// swap2 and swap4 reverse the bytes of each 2- or 4-byte group.
template <size_t Width> SQInteger BlobSwap(HSQUIRRELVM, CSqBlob& blob)
{
    blob.SwapGroups(Width);
    return 0;
}

// Reads the byte index at idx for [] access; false (error raised into result) when it is out of
// range. A key that is not an integer is reported as a missing slot, as for any other object.
bool GetByteIndex(HSQUIRRELVM v, const CSqBlob& blob, SQInteger& index, SQInteger& result)
{
    if (sq_gettype(v, 2) != OT_INTEGER)
    {
        sq_pushnull(v);
        result = sq_throwobject(v);
        return false;
    }
    sq_getinteger(v, 2, &index);
    if (index < 0 || size_t(index) >= blob.GetSize())
    {
        result = sq_throwerror(v, "index out of range");
        return false;
    }
    return true;
}

SQInteger BlobGet(HSQUIRRELVM v, CSqBlob& blob)
{
    SQInteger index = 0;
    SQInteger result = 0;
    if (!GetByteIndex(v, blob, index, result))
        return result;
    sq_pushinteger(v, blob.GetData()[index]);
    return 1;
}

SQInteger BlobSet(HSQUIRRELVM v, CSqBlob& blob)
{
    SQInteger index = 0;
    SQInteger result = 0;
    if (!GetByteIndex(v, blob, index, result))
        return result;
    SQInteger value = 0;
    sq_getinteger(v, 3, &value);
    blob.GetData()[index] = static_cast<unsigned char>(value);
    sq_push(v, 3);
    return 1;
}

// foreach over a blob visits each byte index in turn.
SQInteger BlobNextIndex(HSQUIRRELVM v, CSqBlob& blob)
{
    SQInteger next = 0;
    if (sq_gettype(v, 2) != OT_NULL)
    {
        sq_getinteger(v, 2, &next);
        ++next;
    }
    if (next < 0 || size_t(next) >= blob.GetSize())
        sq_pushnull(v);
    else
        sq_pushinteger(v, next);
    return 1;
}

SQInteger BlobTypeOf(HSQUIRRELVM v)
{
    sq_pushstring(v, "blob", -1);
    return 1;
}

// A clone gets its own copy of the bytes. It must never share the original's buffer, even when
// copying fails, or one of the two would be left pointing at freed memory.
SQInteger BlobCloned(HSQUIRRELVM v)
{
    if (!IsStreamInstance(v, 1))
        return sq_throwerror(v, "invalid blob");
    sq_setinstanceup(v, 1, nullptr);
    CSqBlob* original = GetBlob(v, 2);
    if (!original)
        return sq_throwerror(v, "invalid blob");
    CSqBlob* copy = new CSqBlob();
    if (!copy->CopyFrom(*original))
    {
        delete copy;
        return sq_throwerror(v, "out of memory");
    }
    if (SQ_FAILED(AttachStream(v, 1, copy)))
        return sq_throwerror(v, "cannot clone the blob");
    return 0;
}

// The globals reinterpret and reorder the bytes of 16-bit, 32-bit and float values.
SQInteger CastFloatToInteger(HSQUIRRELVM v)
{
    SQFloat value = 0;
    sq_getfloat(v, 2, &value);
    int32_t bits = 0;
    static_assert(sizeof(value) == sizeof(bits), "floats are single precision");
    std::memcpy(&bits, &value, sizeof(bits));
    sq_pushinteger(v, bits);
    return 1;
}

SQInteger CastIntegerToFloat(HSQUIRRELVM v)
{
    SQInteger integer = 0;
    sq_getinteger(v, 2, &integer);
    const int32_t bits = static_cast<int32_t>(integer);
    SQFloat value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    sq_pushfloat(v, value);
    return 1;
}

SQInteger Swap2(HSQUIRRELVM v)
{
    SQInteger integer = 0;
    sq_getinteger(v, 2, &integer);
    const uint16_t value = static_cast<uint16_t>(integer);
    sq_pushinteger(v, static_cast<uint16_t>((value >> 8) | (value << 8))); // unsigned, as in the stock library
    return 1;
}

SQInteger Swap4(HSQUIRRELVM v)
{
    SQInteger integer = 0;
    sq_getinteger(v, 2, &integer);
    sq_pushinteger(v, __builtin_bswap32(static_cast<uint32_t>(integer)));
    return 1;
}

SQInteger SwapFloat(HSQUIRRELVM v)
{
    SQFloat value = 0;
    sq_getfloat(v, 2, &value);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, sizeof(value));
    sq_pushfloat(v, value);
    return 1;
}

const SQRegFunction kBlobMethods[] = {
    {"constructor", BlobConstructor, -1, "xn"},
    {"resize", OnBlob<BlobResize>, 2, "xn"},
    {"swap2", OnBlob<BlobSwap<2>>, 1, "x"},
    {"swap4", OnBlob<BlobSwap<4>>, 1, "x"},
    {"_set", OnBlob<BlobSet>, 3, "x.n"},
    {"_get", OnBlob<BlobGet>, 2, "x."},
    {"_typeof", BlobTypeOf, 1, "x"},
    {"_nexti", OnBlob<BlobNextIndex>, 2, "x."},
    {"_cloned", BlobCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kBlobGlobals[] = {
    {"casti2f", CastIntegerToFloat, 2, ".n"},
    {"castf2i", CastFloatToInteger, 2, ".n"},
    {"swap2", Swap2, 2, ".n"},
    {"swap4", Swap4, 2, ".n"},
    {"swapfloat", SwapFloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size)
{
    if (size < 0 || size_t(size) > kMaxBlobSize)
        return nullptr;
    CSqBlob* blob = NewBlob(size_t(size));
    if (!blob)
        return nullptr;
    if (SQ_FAILED(PushStreamInstance(v, kBlobRegistryKey, blob)))
        return nullptr;
    return blob->GetData();
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr)
{
    CSqBlob* blob = GetBlob(v, idx);
    if (!blob)
        return sq_throwerror(v, "blob expected");
    *ptr = blob->GetData();
    return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx)
{
    CSqBlob* blob = GetBlob(v, idx);
    return blob ? SQInteger(blob->GetSize()) : -1;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v)
{
    if (SQ_FAILED(RegisterStreamClass(v, "blob", kBlobRegistryKey, kBlobMethods)))
        return SQ_ERROR;
    return RegisterFunctions(v, kBlobGlobals);
}
