// The script class "Stream": byte and number I/O on a stream a script holds (from openFile,
// createFile and the like), little-endian as every binary format of the engine. Each method
// receives the Stream class as its user pointer.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Engine/StreamObject.h"
#include "Engine/StringManager.h"
#include "Scripting/Library.h"

namespace Tarnwell3D
{

namespace
{
// readBytes grows its buffer by this much at most per read, so a huge count costs nothing
// until the bytes are really there.
constexpr size_t kReadStep = 64 * 1024;

// The receiver of a Stream method, open or not; false after the standard error.
bool GetThisStreamObject(CNativeState* pState, void* pUser, CStreamObject** ppObject)
{
    // pUser is the Stream class that RegisterStreamClass hands to every RegisterFunction and
    // AddProperty call; GetThisAs uses it to accept only receivers of that class.
    return pState->GetThisAs(static_cast<ReflectedClass*>(pUser), ppObject);
}

// The receiver's stream; false after an error when it is closed.
bool GetThisStream(CNativeState* pState, void* pUser, Stream** ppStream, const char* pszClosed = "stream closed")
{
    CStreamObject* pObject = nullptr;
    if (!GetThisStreamObject(pState, pUser, &pObject))
        return false;
    *ppStream = pObject->GetStream();
    // A closed stream object still exists, but its GetStream() is null. The || returns Error's
    // result, which the header comment above treats as false, so each handler can return it
    // directly.
    return *ppStream != nullptr || pState->Error("%s", pszClosed);
}

bool FunctionStreamClose(CNativeState* pState, int, void* pUser)
{
    CStreamObject* pObject = nullptr;
    if (!GetThisStreamObject(pState, pUser, &pObject))
        return false;
    // Closing an already closed stream raises "stream closed" instead of doing nothing.
    if (pObject->GetStream() == nullptr)
        return pState->Error("stream closed");
    pObject->Close();
    return true;
}

bool FunctionStreamGetLength(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    // The property getters pass their own message, "stream already closed", in place of the
    // default.
    if (!GetThisStream(pState, pUser, &pStream, "stream already closed"))
        return false;
    // The length goes to the script through the 64-bit integer overload, as does the position
    // below.
    pState->ReturnNumber(static_cast<int64_t>(pStream->GetLength()));
    return true;
}

bool FunctionStreamGetPosition(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    if (!GetThisStream(pState, pUser, &pStream, "stream already closed"))
        return false;
    pState->ReturnNumber(static_cast<int64_t>(pStream->Tell()));
    return true;
}

// readBytes(count) returns up to count bytes from the current position. It returns fewer when the
// stream ends first, and raises an error only when a positive count yields no byte at all.
bool FunctionStreamReadBytes(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    int64_t Count = 0;
    if (!GetThisStream(pState, pUser, &pStream) || !pState->CheckNumber(0, Count))
        return false;
    // The count is the script's wish: what the stream really holds bounds both the buffer and
    // the result.
    const size_t Wanted = Count > 0 ? static_cast<size_t>(Count) : 0;
    std::vector<uint8_t> Bytes;
    // Example: count 200000 on a stream with 100000 bytes left. The first step asks for 65536 and
    // gets them all. The second asks for 65536 and gets 34464. The buffer is cut back to 100000,
    // and the short read ends the loop, so 100000 bytes are returned.
    while (Bytes.size() < Wanted)
    {
        const size_t Step = std::min(Wanted - Bytes.size(), kReadStep);
        const size_t Old = Bytes.size();
        Bytes.resize(Old + Step);
        const size_t Read = pStream->Read(Bytes.data() + Old, Step);
        // Shrinking to what Read reported keeps the unfilled tail of this step out of the result.
        Bytes.resize(Old + Read);
        if (Read < Step)
            break;
    }
    // A count of 0 or less skips the loop and returns an empty byte string without error.
    if (Wanted > 0 && Bytes.empty())
        return pState->Error("unable to read");
    pState->ReturnBytes(Bytes.data(), Bytes.size());
    return true;
}

bool FunctionStreamWriteBytes(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    size_t Length = 0;
    if (!GetThisStream(pState, pUser, &pStream))
        return false;
    // A null pointer means CheckBytes has already raised the argument error.
    const uint8_t* pBytes = pState->CheckBytes(0, Length);
    if (pBytes == nullptr)
        return false;
    // A short write counts as failure; the script gets the error, not the number of bytes written.
    if (pStream->Write(pBytes, Length) != Length)
        return pState->Error("unable to write bytes");
    return true;
}

bool FunctionStreamReadString(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    if (!GetThisStream(pState, pUser, &pStream))
        return false;
    size_t Length = 0;
    // The buffer returned by ReadString belongs to this function and is released with GFree once
    // ReturnString has used it; Length receives its byte count.
    char* pszText = CBinaryReader(pStream).ReadString(&Length);
    if (pszText == nullptr)
        return pState->Error("unable to read string");
    pState->ReturnString(pszText, Length);
    GFree(pszText);
    return true;
}

bool FunctionStreamWriteString(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    size_t Length = 0;
    if (!GetThisStream(pState, pUser, &pStream))
        return false;
    // CheckString also yields the byte count, so WriteString is given the script string's own
    // length instead of measuring to a terminator.
    const char* pszText = pState->CheckString(0, &Length);
    if (pszText == nullptr)
        return false;
    if (!CBinaryWriter(pStream).WriteString(pszText, Length))
        return pState->Error("unable to write string");
    return true;
}

bool FunctionStreamReadLine(CNativeState* pState, int, void* pUser)
{
    CStreamObject* pObject = nullptr;
    if (!GetThisStreamObject(pState, pUser, &pObject))
        return false;
    // readLine reads through the object's line reader rather than through Stream, and takes a null
    // reader to mean the stream is closed.
    CTextReader* pReader = pObject->GetLineReader();
    if (pReader == nullptr)
        return pState->Error("stream closed");
    ReturnTextLine(pState, pReader);
    return true;
}

// readInt8 … readDouble: one little-endian value.
template <typename T, bool (CBinaryReader::*Read)(T*, size_t)>
bool FunctionStreamReadNumber(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    if (!GetThisStream(pState, pUser, &pStream))
        return false;
    T Value{};
    CBinaryReader Reader(pStream);
    // Asks the reader for exactly one element of type T; a false result becomes the "unable to
    // read" error.
    if (!(Reader.*Read)(&Value, 1))
        return pState->Error("unable to read");
    // Example: the bytes FF FF FF FF come back as 4294967295 through the int64_t cast.
    if constexpr (std::is_same_v<T, uint32_t>)
        pState->ReturnNumber(static_cast<int64_t>(Value)); // a 32-bit integer would turn the top half negative
    else
        pState->ReturnNumber(Value);
    return true;
}

// writeInt8 … writeDouble: the argument, narrowed as a cast does, as one little-endian value.
template <typename T, bool (CBinaryWriter::*Write)(T)>
bool FunctionStreamWriteNumber(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = nullptr;
    T Value{};
    // CheckNumber fills a T directly; when it fails it has already raised the argument error.
    if (!GetThisStream(pState, pUser, &pStream) || !pState->CheckNumber(0, Value))
        return false;
    CBinaryWriter Writer(pStream);
    if (!(Writer.*Write)(Value))
        return pState->Error("unable to write");
    return true;
}
} // namespace

// Every method and property passes the class itself as user data, which GetThisStreamObject reads
// back to check the receiver. Every mask begins with "t", and the handlers read the argument after
// it at index 0.
void RegisterStreamClass(ReflectedNamespace* global)
{
    ReflectedClass* stream = global->NewClass("Stream");
    stream->RegisterFunction("close", "t", FunctionStreamClose, stream);
    // Only a getter is given, so length and position are read-only here; the position moves only
    // through the reads and writes.
    stream->AddProperty(stream, "length", ARGUMENT_LONGINTEGER, FunctionStreamGetLength);
    stream->AddProperty(stream, "position", ARGUMENT_LONGINTEGER, FunctionStreamGetPosition);
    stream->RegisterFunction("readBytes", "ti", FunctionStreamReadBytes, stream);
    stream->RegisterFunction("writeBytes", "ts", FunctionStreamWriteBytes, stream);
    stream->RegisterFunction("readString", "t", FunctionStreamReadString, stream);
    stream->RegisterFunction("writeString", "ts", FunctionStreamWriteString, stream);
    stream->RegisterFunction("readLine", "t", FunctionStreamReadLine, stream, true);

    // Each pair of names instantiates a template with the C++ type and the matching CBinaryReader
    // or CBinaryWriter member, so the name fixes width and signedness: readInt16 reads one
    // int16_t.
    stream->RegisterFunction("readInt8", "t", FunctionStreamReadNumber<int8_t, &CBinaryReader::ReadInt8>, stream);
    stream->RegisterFunction("readUInt8", "t", FunctionStreamReadNumber<uint8_t, &CBinaryReader::ReadUInt8>, stream);
    stream->RegisterFunction("readInt16", "t", FunctionStreamReadNumber<int16_t, &CBinaryReader::ReadInt16>, stream);
    stream->RegisterFunction("readUInt16", "t", FunctionStreamReadNumber<uint16_t, &CBinaryReader::ReadUInt16>, stream);
    stream->RegisterFunction("readInt32", "t", FunctionStreamReadNumber<int32_t, &CBinaryReader::ReadInt32>, stream);
    stream->RegisterFunction("readUInt32", "t", FunctionStreamReadNumber<uint32_t, &CBinaryReader::ReadUInt32>, stream);
    stream->RegisterFunction("readInt64", "t", FunctionStreamReadNumber<int64_t, &CBinaryReader::ReadInt64>, stream);
    stream->RegisterFunction("readUInt64", "t", FunctionStreamReadNumber<uint64_t, &CBinaryReader::ReadUInt64>, stream);
    // readFloat and writeFloat map to the Single members of the reader and writer, with float as
    // the value type.
    stream->RegisterFunction("readFloat", "t", FunctionStreamReadNumber<float, &CBinaryReader::ReadSingle>, stream);
    stream->RegisterFunction("readDouble", "t", FunctionStreamReadNumber<double, &CBinaryReader::ReadDouble>, stream);

    // The integer writers take an "i" argument, while the two floating-point writers at the end
    // take "f".
    stream->RegisterFunction("writeInt8", "ti", FunctionStreamWriteNumber<int8_t, &CBinaryWriter::WriteInt8>, stream);
    stream->RegisterFunction("writeUInt8", "ti", FunctionStreamWriteNumber<uint8_t, &CBinaryWriter::WriteUInt8>,
                             stream);
    stream->RegisterFunction("writeInt16", "ti", FunctionStreamWriteNumber<int16_t, &CBinaryWriter::WriteInt16>,
                             stream);
    stream->RegisterFunction("writeUInt16", "ti", FunctionStreamWriteNumber<uint16_t, &CBinaryWriter::WriteUInt16>,
                             stream);
    stream->RegisterFunction("writeInt32", "ti", FunctionStreamWriteNumber<int32_t, &CBinaryWriter::WriteInt32>,
                             stream);
    stream->RegisterFunction("writeUInt32", "ti", FunctionStreamWriteNumber<uint32_t, &CBinaryWriter::WriteUInt32>,
                             stream);
    stream->RegisterFunction("writeInt64", "ti", FunctionStreamWriteNumber<int64_t, &CBinaryWriter::WriteInt64>,
                             stream);
    stream->RegisterFunction("writeUInt64", "ti", FunctionStreamWriteNumber<uint64_t, &CBinaryWriter::WriteUInt64>,
                             stream);
    stream->RegisterFunction("writeFloat", "tf", FunctionStreamWriteNumber<float, &CBinaryWriter::WriteSingle>, stream);
    stream->RegisterFunction("writeDouble", "tf", FunctionStreamWriteNumber<double, &CBinaryWriter::WriteDouble>,
                             stream);
}

} // namespace Tarnwell3D
