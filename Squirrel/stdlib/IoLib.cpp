// The io library: the `file` class over CSqFile, the std streams, and loading scripts from files.
#include "Squirrel/sqstdio.h"

#include "Squirrel/stdlib/File.h"
#include "Squirrel/stdlib/LibSupport.h"
#include "Squirrel/stdlib/StreamLib.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Registry key under which the `file` class is kept; sqstd_createfile and the std streams of
// sqstd_register_iolib build their instances from it.
const char* const kFileRegistryKey = "std_file";
const char* const kStdStreamRegistryKey = "std_stdstream";
// 64 MiB (64 << 20 = 67,108,864 bytes); ReadScriptFile rejects any script whose text grows past
// this size.
constexpr long kMaxScriptFileSize = 64L << 20;

SQInteger FileConstructor(HSQUIRRELVM v)
{
    const char* path = nullptr;
    const char* mode = nullptr;
    sq_getstring(v, 2, &path);
    sq_getstring(v, 3, &mode);
    // The mode is checked before anything is opened, so a mode string that CSqFile rejects never
    // reaches fopen.
    if (!CSqFile::IsValidMode(mode))
        return sq_throwerror(v, "cannot open file"); // the stock library's words for both
    if (!IsStreamInstance(v, 1))
        return sq_throwerror(v, "file constructor called on a foreign object");
    // Refuses a second constructor call on an instance that already holds a stream, which would
    // otherwise replace it.
    if (HoldsStream(v, 1))
        return sq_throwerror(v, "the file is already constructed");
    FILE* handle = std::fopen(path, mode);
    if (!handle)
        return sq_throwerror(v, "cannot open file");
    // The true flag gives the CSqFile ownership of the handle; the std streams are built with
    // false instead.
    if (SQ_FAILED(AttachStream(v, 1, new CSqFile(handle, true))))
        return sq_throwerror(v, "cannot construct the file");
    return 0;
}

SQInteger FileClose(HSQUIRRELVM v)
{
    // GetStream is null for an instance whose pointer was cleared, as FileCloned does, and AsFile
    // is null for a stream that is not a file; in both cases nothing is closed.
    CSqStream* stream = GetStream(v, 1);
    if (stream && stream->AsFile())
        stream->AsFile()->Close();
    return 0; // closing twice is harmless
}

// An open file has one owner: a clone is left without a stream, so it can never close or use
// the original's handle.
SQInteger FileCloned(HSQUIRRELVM v)
{
    // The clone's pointer is cleared before the error is raised, so the copy never shares the
    // original's CSqFile.
    if (IsStreamInstance(v, 1))
        sq_setinstanceup(v, 1, nullptr);
    return sq_throwerror(v, "a file cannot be cloned");
}

// The stdstream class reuses this, so std streams also report their type as "file".
SQInteger FileTypeOf(HSQUIRRELVM v)
{
    sq_pushstring(v, "file", -1);
    return 1;
}

// clang-format off
const SQRegFunction kFileMethods[] = {
    {"constructor", FileConstructor, 3, "xss"},
    {"close", FileClose, 1, "x"},
    {"_typeof", FileTypeOf, 1, "x"},
    {"_cloned", FileCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};
// clang-format on

SQInteger StdStreamConstructor(HSQUIRRELVM v)
{
    // Std stream instances are only built natively by AddStdStream; any construction from a script
    // is refused.
    return sq_throwerror(v, "a standard stream cannot be constructed");
}

SQInteger StdStreamCloned(HSQUIRRELVM v)
{
    if (IsStreamInstance(v, 1))
        sq_setinstanceup(v, 1, nullptr);
    return sq_throwerror(v, "a standard stream cannot be cloned");
}

// clang-format off
const SQRegFunction kStdStreamMethods[] = {
    {"constructor", StdStreamConstructor, -1, "x"},
    {"_typeof", FileTypeOf, 1, "x"},
    {"_cloned", StdStreamCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};
// clang-format on

// Reads the whole file into text; false with a message in error.
bool ReadScriptFile(const char* filename, std::string& text, std::string& error)
{
    // Binary mode keeps the bytes unchanged, so sqstd_loadfile can test for the bytecode tag and
    // byte-order marks.
    FILE* file = std::fopen(filename, "rb");
    if (!file)
    {
        error = "cannot open the file";
        return false;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, count);
        // The size is checked after each chunk of at most 4096 bytes, so reading stops at most one
        // chunk past the limit.
        if (text.size() > size_t(kMaxScriptFileSize))
        {
            std::fclose(file);
            error = std::string("the file '") + filename + "' is too large";
            return false;
        }
    }
    // fread returning 0 means either end of file or a read error; ferror separates the two, so a
    // read that failed partway is reported instead of compiled.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        error = std::string("cannot read the file '") + filename + "'";
    return !failed;
}

struct tBufferReader
{
    const std::string* m_Text;
    size_t m_Position;
};

// Reader callback for sq_readclosure: copies up to size bytes from the current position and
// advances it, returning -1 once nothing is left. Example: with 10 bytes left and size 4, it
// copies 4 and the position moves on by 4.
SQInteger ReadFromBuffer(SQUserPointer user, SQUserPointer destination, SQInteger size)
{
    tBufferReader* reader = static_cast<tBufferReader*>(user);
    const size_t count = std::min(size_t(size), reader->m_Text->size() - reader->m_Position);
    std::memcpy(destination, reader->m_Text->data() + reader->m_Position, count);
    reader->m_Position += count;
    return count ? SQInteger(count) : -1;
}

SQInteger WriteToFile(SQUserPointer file, SQUserPointer data, SQInteger size)
{
    // Writer callback for sq_writeclosure; it returns the count fwrite actually wrote, so a short
    // write shows up as fewer bytes than asked for.
    return SQInteger(std::fwrite(data, 1, size_t(size), static_cast<FILE*>(file)));
}

// An argument above the stack top counts as false; a present one is converted with sq_tobool.
bool GetOptionalBool(HSQUIRRELVM v, SQInteger idx)
{
    SQBool flag = SQFalse;
    if (idx <= sq_gettop(v))
        sq_tobool(v, idx, &flag);
    return flag != SQFalse;
}

SQInteger ScriptLoadFile(HSQUIRRELVM v)
{
    const char* filename = nullptr;
    sq_getstring(v, 2, &filename);
    if (SQ_FAILED(sqstd_loadfile(v, filename, GetOptionalBool(v, 3))))
        return SQ_ERROR; // the error is already set
    return 1;
}

SQInteger ScriptDoFile(HSQUIRRELVM v)
{
    const char* filename = nullptr;
    sq_getstring(v, 2, &filename);
    // sqstd_dofile takes `this` from just below the closure it loads, so the caller's `this` is
    // pushed first.
    sq_push(v, 1); // the caller's `this` runs the script
    if (SQ_FAILED(sqstd_dofile(v, filename, SQTrue, GetOptionalBool(v, 3))))
        return SQ_ERROR;
    // With retval set, the script's return value is left on top and becomes this native's result.
    return 1;
}

SQInteger ScriptWriteClosureToFile(HSQUIRRELVM v)
{
    const char* filename = nullptr;
    sq_getstring(v, 2, &filename);
    // sq_writeclosure writes the closure on top of the stack, so argument 3 is copied there.
    sq_push(v, 3);
    if (SQ_FAILED(sqstd_writeclosuretofile(v, filename)))
        return SQ_ERROR;
    return 0;
}

// A negative count means at least that many parameters, so the printerror flag may be left out;
// the '.' in each mask accepts any `this`.
const SQRegFunction kIoGlobals[] = {
    {"loadfile", ScriptLoadFile, -2, ".sb"},
    {"dofile", ScriptDoFile, -2, ".sb"},
    {"writeclosuretofile", ScriptWriteClosureToFile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

// Expects the target table on top: the name and a non-owning CSqFile instance are pushed above it
// and stored as a new slot at -3. If the instance cannot be pushed, the name is popped so the
// stack is unchanged.
SQRESULT AddStdStream(HSQUIRRELVM v, const char* name, FILE* file, const char* registryKey = kFileRegistryKey)
{
    sq_pushstring(v, name, -1);
    if (SQ_FAILED(PushStreamInstance(v, registryKey, new CSqFile(file, false))))
    {
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    return sq_newslot(v, -3, SQFalse);
}
} // namespace

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns)
{
    // The instance's CSqFile takes ownership of the handle only when owns is true.
    return PushStreamInstance(v, kFileRegistryKey, new CSqFile(static_cast<FILE*>(file), owns != SQFalse));
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file)
{
    CSqStream* stream = GetStream(v, idx);
    if (!stream || !stream->AsFile())
        return sq_throwerror(v, "file expected");
    *file = stream->AsFile()->GetHandle();
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror)
{
    std::string text;
    std::string error;
    if (!ReadScriptFile(filename, text, error))
        return sq_throwerror(v, error.c_str());
    // The first two bytes must equal the tag's low byte followed by its high byte; the reader then
    // starts at offset 2 to skip them.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == (SQ_BYTECODE_STREAM_TAG & 0xFF) &&
        static_cast<unsigned char>(text[1]) == (SQ_BYTECODE_STREAM_TAG >> 8))
    {
        tBufferReader reader{&text, 2};
        return sq_readclosure(v, ReadFromBuffer, &reader);
    }
    // Either UTF-16 byte-order mark is rejected with a message instead of being passed to the
    // compiler.
    if ((text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))))
        return ThrowFormattedError(v, "'%s' is UTF-16 encoded; scripts must be UTF-8", filename);
    size_t start = 0;
    // For a text shorter than 3 bytes the compare simply reports a mismatch, so empty or tiny
    // files compile from offset 0.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3; // a UTF-8 byte-order mark
    return sq_compilebuffer(v, text.data() + start, SQInteger(text.size() - start), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror)
{
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror)))
        return SQ_ERROR;
    // The stack here is [this, closure]; this copies `this` above the closure as the call's only
    // argument.
    sq_push(v, -2); // `this`
    if (SQ_FAILED(sq_call(v, 1, retval, SQTrue)))
    {
        sq_pop(v, 1); // the closure
        return SQ_ERROR;
    }
    // After a call with retval the stack is [closure, result], so the closure is at -2; without
    // retval the closure is on top.
    sq_remove(v, retval ? -2 : -1); // the closure
    return SQ_OK;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename)
{
    FILE* file = std::fopen(filename, "wb");
    if (!file)
        return sq_throwerror(v, "cannot open the file");
    const SQRESULT result = sq_writeclosure(v, WriteToFile, file);
    // fclose is checked as well, because buffered data may only fail to reach the file when it is
    // closed.
    const bool closed = std::fclose(file) == 0;
    if (SQ_SUCCEEDED(result) && closed)
        return SQ_OK;
    std::remove(filename); // never leave half a closure behind
    // If sq_writeclosure itself failed, its error stands as it is; only a failed close raises a
    // new error.
    return SQ_SUCCEEDED(result) ? sq_throwerror(v, "cannot write the file") : SQ_ERROR;
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v)
{
    if (SQ_FAILED(RegisterStreamClass(v, "file", kFileRegistryKey, kFileMethods)) ||
        SQ_FAILED(RegisterFunctions(v, kIoGlobals)))
        return SQ_ERROR;
    // Each std stream is a `file` instance that wraps the C runtime handle without owning it,
    // stored in the table on top.
    if (SQ_FAILED(AddStdStream(v, "stdout", stdout)) || SQ_FAILED(AddStdStream(v, "stdin", stdin)) ||
        SQ_FAILED(AddStdStream(v, "stderr", stderr)))
        return SQ_ERROR;
    return SQ_OK;
}

SQRESULT sqstd_register_stdstreams(HSQUIRRELVM v)
{
    // The class is registered into a scratch table, so only the registry keeps it.
    sq_newtable(v);
    const SQRESULT registered = RegisterStreamClass(v, "stdstream", kStdStreamRegistryKey, kStdStreamMethods);
    sq_pop(v, 1);
    if (SQ_FAILED(registered))
        return SQ_ERROR;
    // Here the std streams use the stdstream class, which scripts can neither construct nor clone,
    // and are added to the table on top.
    for (const auto& stream :
         {std::make_pair("stdout", stdout), std::make_pair("stdin", stdin), std::make_pair("stderr", stderr)})
        if (SQ_FAILED(AddStdStream(v, stream.first, stream.second, kStdStreamRegistryKey)))
            return SQ_ERROR;
    return SQ_OK;
}
