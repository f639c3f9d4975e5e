// The script methods blobs and files share, bound once over the stream interface.
#include "Squirrel/stdlib/StreamLib.h"

#include "Squirrel/sqstdblob.h"
#include "Squirrel/stdlib/Blob.h"
#include "Squirrel/stdlib/LibSupport.h"

#include <cstdio>
#include <cstring>

namespace
{
// Implements the methods blob and file classes share, plus the helpers that tie a CSqStream to a
// script instance. Each class is created with a shared type tag and its methods, then stored both
// in the target table and in the registry under a key, so PushStreamInstance can later create
// instances from native code. AttachStream hands ownership of a stream to an instance, and
// ReleaseStream deletes it when that instance is collected. Every shared method goes through
// OnStream, which looks up the open stream and raises if there is none. Numbers travel as raw
// host-order bytes.
const int kStreamTypeTag = 0; // only its address matters

SQUserPointer GetStreamTag()
{
    return const_cast<int*>(&kStreamTypeTag);
}

SQInteger ReleaseStream(SQUserPointer pointer, SQInteger)
{
    // Deleting through the base pointer relies on the virtual destructor to destroy a blob or a
    // file correctly.
    delete static_cast<CSqStream*>(pointer);
    return 1;
}

// Binds a method body to the stream it is called on; an instance with no open stream raises.
template <SQInteger (*Method)(HSQUIRRELVM, CSqStream&)> SQInteger OnStream(HSQUIRRELVM v)
{
    CSqStream* stream = GetStream(v, 1);
    return stream ? Method(v, *stream) : sq_throwerror(v, "invalid stream");
}

// The byte width of a readn/writen type code, 0 for an unknown code.
size_t GetNumberWidth(SQInteger type)
{
    switch (type)
    {
    // Type codes are character codes: 'l' and 'd' are 64-bit, 'i' and 'f' 32-bit, 's' and 'w'
    // 16-bit, and 'c' and 'b' 8-bit.
    case 'l':
    case 'd':
        return 8;
    case 'i':
    case 'f':
        return 4;
    case 's':
    case 'w':
        return 2;
    case 'c':
    case 'b':
        return 1;
    default:
        return 0;
    }
}

SQInteger StreamReadNumber(HSQUIRRELVM v, CSqStream& stream)
{
    SQInteger type = 0;
    sq_getinteger(v, 2, &type);
    const size_t width = GetNumberWidth(type);
    if (!width)
        return sq_throwerror(v, "invalid format");
    unsigned char bytes[8];
    // A short read raises, whatever part of the value was available.
    if (stream.Read(bytes, width) != width)
        return sq_throwerror(v, "io error");
    // Host (little-endian) byte order, as writen stores it.
    auto as = [&bytes](auto value)
    {
        // memcpy into a typed value avoids alignment and aliasing problems with the byte buffer.
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    };
    switch (type)
    {
    case 'l':
        sq_pushinteger(v, as(int64_t()));
        break;
    case 'i':
        sq_pushinteger(v, as(int32_t()));
        break;
    case 's':
        sq_pushinteger(v, as(int16_t()));
        break;
    case 'w':
        sq_pushinteger(v, as(uint16_t()));
        break;
    case 'c':
        sq_pushinteger(v, as(int8_t()));
        break;
    case 'b':
        sq_pushinteger(v, as(uint8_t()));
        break;
    case 'f':
        sq_pushfloat(v, as(float()));
        break;
    default:
        // Only 'd' reaches this point, since unknown codes were rejected by the width check.
        sq_pushfloat(v, SQFloat(as(double())));
        break;
    }
    return 1;
}

SQInteger StreamWriteNumber(HSQUIRRELVM v, CSqStream& stream)
{
    SQInteger type = 0;
    sq_getinteger(v, 3, &type);
    const size_t width = GetNumberWidth(type);
    if (!width)
        return sq_throwerror(v, "invalid format");
    SQInteger integer = 0;
    SQFloat real = 0;
    sq_getinteger(v, 2, &integer);
    // Both forms are read because the type code, not the argument's own type, decides which one is
    // stored.
    sq_getfloat(v, 2, &real);
    unsigned char bytes[8];
    auto store = [&bytes](auto value) { std::memcpy(bytes, &value, sizeof(value)); };
    switch (type)
    {
    case 'l':
        store(int64_t(integer));
        break;
    case 'i':
        store(int32_t(integer));
        break;
    case 's':
    case 'w':
        // Signed and unsigned codes store the same low bits; only reading tells them apart. For
        // example, writen(-1, 's') stores FF FF, and readn('w') then gives 65535.
        store(uint16_t(integer));
        break;
    case 'c':
    case 'b':
        store(uint8_t(integer));
        break;
    case 'f':
        store(float(real));
        break;
    default:
        store(double(real));
        break;
    }
    if (stream.Write(bytes, width) != width)
        return sq_throwerror(v, "cannot write to the stream");
    return 0;
}

SQInteger StreamReadBlob(HSQUIRRELVM v, CSqStream& stream)
{
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size <= 0)
        return sq_throwerror(v, "no data left to read");
    // The size is capped before any allocation, so a script cannot request an oversized blob.
    if (size_t(size) > kMaxBlobSize)
        return ThrowFormattedError(v, "invalid blob size %lld", static_cast<long long>(size));
    SQUserPointer data = sqstd_createblob(v, size);
    if (!data)
        return sq_throwerror(v, "cannot create the blob");
    // A partial read keeps the bytes that arrived; only reading nothing at all raises.
    const size_t count = stream.Read(data, size_t(size));
    if (count == 0 && size > 0)
        return sq_throwerror(v, "no data left to read");
    // The new blob is on top of the stack and is trimmed to the bytes read: asking for 100 bytes
    // with 40 left gives a 40-byte blob.
    GetStream(v, -1)->AsBlob()->Resize(count); // shrinking never fails
    return 1;
}

SQInteger StreamWriteBlob(HSQUIRRELVM v, CSqStream& stream)
{
    SQUserPointer data = nullptr;
    if (SQ_FAILED(sqstd_getblob(v, 2, &data)))
        return sq_throwerror(v, "blob expected");
    const size_t size = size_t(sqstd_getblobsize(v, 2));
    if (stream.Write(data, size) != size)
        return sq_throwerror(v, "cannot write to the stream");
    return 0;
}

SQInteger StreamSeek(HSQUIRRELVM v, CSqStream& stream)
{
    SQInteger offset = 0;
    // With no origin argument, 'b' (the start of the stream) is used.
    SQInteger origin = 'b';
    sq_getinteger(v, 2, &offset);
    if (!GetOptionalInteger(v, 3, 'b', origin))
        return sq_throwerror(v, "invalid origin");
    int whence = 0;
    switch (origin)
    {
    case 'b':
        whence = SEEK_SET;
        break;
    case 'c':
        whence = SEEK_CUR;
        break;
    case 'e':
        whence = SEEK_END;
        break;
    default:
        return sq_throwerror(v, "invalid origin");
    }
    // Scripts test the result rather than catch: 0 when moved, -1 (position kept) when the target
    // lies outside the stream.
    sq_pushinteger(v, stream.Seek(offset, whence) ? 0 : -1);
    return 1;
}

SQInteger StreamTell(HSQUIRRELVM v, CSqStream& stream)
{
    sq_pushinteger(v, stream.Tell());
    return 1;
}

SQInteger StreamLength(HSQUIRRELVM v, CSqStream& stream)
{
    sq_pushinteger(v, stream.GetLength());
    return 1;
}

// eos and flush answer 1 for yes/success and null otherwise.
void PushFlag(HSQUIRRELVM v, bool flag)
{
    if (flag)
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
}

SQInteger StreamIsAtEnd(HSQUIRRELVM v, CSqStream& stream)
{
    PushFlag(v, stream.IsAtEnd());
    return 1;
}

SQInteger StreamFlush(HSQUIRRELVM v, CSqStream& stream)
{
    PushFlag(v, stream.Flush());
    return 1;
}

const SQRegFunction kStreamMethods[] = {
    {"readblob", OnStream<StreamReadBlob>, 2, "xn"},   {"readn", OnStream<StreamReadNumber>, 2, "xn"},
    {"writeblob", OnStream<StreamWriteBlob>, 2, "xx"}, {"writen", OnStream<StreamWriteNumber>, 3, "xnn"},
    {"seek", OnStream<StreamSeek>, -2, "xnn"},         {"tell", OnStream<StreamTell>, 1, "x"},
    {"len", OnStream<StreamLength>, 1, "x"},           {"eos", OnStream<StreamIsAtEnd>, 1, "x"},
    {"flush", OnStream<StreamFlush>, 1, "x"},          {nullptr, nullptr, 0, nullptr},
};
} // namespace

CSqStream* GetStream(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer pointer = nullptr;
    if (sq_gettype(v, idx) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, idx, &pointer, GetStreamTag(), SQFalse)))
        return nullptr;
    CSqStream* stream = static_cast<CSqStream*>(pointer);
    // A closed stream is treated as missing, so OnStream raises "invalid stream" for it.
    return stream && stream->IsOpen() ? stream : nullptr;
}

bool IsStreamInstance(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer pointer = nullptr;
    // Unlike GetStream, this is true even for an instance whose stream is closed or was never
    // attached.
    return sq_gettype(v, idx) == OT_INSTANCE &&
           SQ_SUCCEEDED(sq_getinstanceup(v, idx, &pointer, GetStreamTag(), SQFalse));
}

bool HoldsStream(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer pointer = nullptr;
    // No tag check: any instance holding a non-null pointer counts.
    return SQ_SUCCEEDED(sq_getinstanceup(v, idx, &pointer, nullptr, SQFalse)) && pointer;
}

SQRESULT AttachStream(HSQUIRRELVM v, SQInteger idx, CSqStream* stream)
{
    // Ownership passes in on every path: the stream is deleted here on failure, so the caller must
    // not use it afterwards.
    if (sq_gettype(v, idx) != OT_INSTANCE || SQ_FAILED(sq_setinstanceup(v, idx, stream)))
    {
        delete stream;
        return SQ_ERROR;
    }
    sq_setreleasehook(v, idx, ReleaseStream);
    return SQ_OK;
}

SQRESULT RegisterStreamClass(HSQUIRRELVM v, const char* name, const char* registryKey, const SQRegFunction* methods)
{
    const SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, registryKey, -1);
    if (SQ_FAILED(sq_newclass(v, SQFalse)))
    {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_settypetag(v, -1, GetStreamTag());
    if (SQ_FAILED(RegisterFunctions(v, kStreamMethods)) || SQ_FAILED(RegisterFunctions(v, methods)))
    {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    // Stack: table, registry, key, class. First table[name] = class, then registry[key] = class.
    sq_pushstring(v, name, -1);
    sq_push(v, -2);
    // Index top is the target table; this pops the name and the class copy into it.
    const SQRESULT added = sq_newslot(v, top, SQFalse);
    // The stack is now registry, key, class, so this stores registry[key] = class.
    const SQRESULT stored = sq_newslot(v, -3, SQFalse);
    sq_settop(v, top);
    return SQ_SUCCEEDED(added) && SQ_SUCCEEDED(stored) ? SQ_OK : SQ_ERROR;
}

SQRESULT PushStreamInstance(HSQUIRRELVM v, const char* registryKey, CSqStream* stream)
{
    const SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, registryKey, -1);
    // sq_rawget replaces the key with the stored class, and sq_createinstance pushes the new
    // instance above it.
    if (SQ_FAILED(sq_rawget(v, -2)) || sq_gettype(v, -1) != OT_CLASS || SQ_FAILED(sq_createinstance(v, -1)))
    {
        sq_settop(v, top);
        // Deleted here too, so the stream's ownership always leaves the caller.
        delete stream;
        return SQ_ERROR;
    }
    if (SQ_FAILED(AttachStream(v, -1, stream)))
    {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_remove(v, -2); // the class
    sq_remove(v, -2); // the registry
    return SQ_OK;
}
