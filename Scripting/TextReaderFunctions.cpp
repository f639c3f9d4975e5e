// The script class "TextReader": text read from a Stream whose encoding (UTF-8, UTF-16 or
// UTF-32, by byte-order mark) is detected on the first read. Each function receives the class as
// its user pointer.
#include <memory>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Engine/TextEncoding.h"
#include "Engine/TextReader.h"
#include "Scripting/Library.h"

namespace Tarnwell3D
{

namespace
{
// The longest line readLine gives; the rest of a longer line is skipped.
constexpr size_t kMaxLineLength = 1024;

// Script-side holder of one CTextReader: close drops the reader while the script object may live
// on, so every member function goes through GetThisReader, which checks for a closed reader first.
class CTextReaderObject : public CBaseObject
{
public:
    // Builds the reader over the given stream as soon as the script constructs the object; nothing
    // is read from the stream here.
    explicit CTextReaderObject(Stream* pStream) : m_pReader(std::make_unique<CTextReader>(pStream)) {}
    // Null once closed.
    CTextReader* GetReader() const { return m_pReader.get(); }
    // Resetting destroys the reader; GetReader then yields null, which GetThisReader reports as
    // the script error "TextReader is closed".
    void Close() { m_pReader.reset(); }

private:
    std::unique_ptr<CTextReader> m_pReader;
};

// Fails when the this-value is not an instance of the class passed as the user pointer.
bool GetThisReaderObject(CNativeState* pState, void* pUser, CTextReaderObject** ppObject)
{
    return pState->GetThisAs(static_cast<ReflectedClass*>(pUser), ppObject);
}

bool GetThisReader(CNativeState* pState, void* pUser, CTextReader** ppReader)
{
    CTextReaderObject* pObject = nullptr;
    if (!GetThisReaderObject(pState, pUser, &pObject))
        return false;
    *ppReader = pObject->GetReader();
    // A live reader gives true; a closed one reports the error and hands back the result of Error.
    return *ppReader != nullptr || pState->Error("TextReader is closed");
}

bool FunctionTextReaderConstruct(CNativeState* pState, int, void* pUser)
{
    Stream* pStream = pState->CheckStream(0);
    if (pStream == nullptr)
        return false;
    // Adopt takes the creation reference, which is dropped when pReader leaves scope after
    // ReturnObject.
    Strong<CTextReaderObject> pReader = Strong<CTextReaderObject>::Adopt(new CTextReaderObject(pStream));
    pReader->SetReflectedClass(static_cast<ReflectedClass*>(pUser));
    pState->ReturnObject(pReader.Get());
    return true;
}

bool FunctionTextReaderClose(CNativeState* pState, int, void* pUser)
{
    CTextReaderObject* pObject = nullptr;
    if (!GetThisReaderObject(pState, pUser, &pObject))
        return false;
    // Closing twice is a script error, not a no-op.
    if (pObject->GetReader() == nullptr)
        return pState->Error("TextReader is closed");
    pObject->Close();
    return true;
}

bool FunctionTextReaderLoadText(CNativeState* pState, int, void* pUser)
{
    CTextReader* pReader = nullptr;
    if (!GetThisReader(pState, pUser, &pReader))
        return false;
    size_t Length = 0;
    // LoadText fills Length; a null pointer reaches the script as null rather than as an empty
    // string.
    const char* pszText = pReader->LoadText(Length);
    if (pszText == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnString(pszText, Length);
    return true;
}

bool FunctionTextReaderReadLine(CNativeState* pState, int, void* pUser)
{
    CTextReader* pReader = nullptr;
    if (!GetThisReader(pState, pUser, &pReader))
        return false;
    ReturnTextLine(pState, pReader);
    return true;
}

bool FunctionTextReaderReadCharacter(CNativeState* pState, int, void* pUser)
{
    CTextReader* pReader = nullptr;
    if (!GetThisReader(pState, pUser, &pReader))
        return false;
    char32_t Character = 0;
    // When ReadCharacter gives false, the script gets null rather than an error.
    if (!pReader->ReadCharacter(Character))
    {
        pState->ReturnNull();
        return true;
    }
    // A stray byte reads as U+FFFD, the replacement character.
    if (Character == 0 || Character > 0x10FFFF)
        Character = 0xFFFD;
    // Four bytes hold the longest UTF-8 sequence, and the check above keeps the code point at or
    // below U+10FFFF; the count from EncodeUTF8 is passed as the length, so no terminator is
    // needed.
    char szText[4];
    pState->ReturnString(szText, EncodeUTF8(Character, szText));
    return true;
}
} // namespace

void ReturnTextLine(CNativeState* pState, CTextReader* pReader)
{
    // One byte beyond kMaxLineLength, so sizeof passes 1025 to ReadLine; a false result becomes
    // script null.
    char szLine[kMaxLineLength + 1];
    size_t Length = 0;
    if (!pReader->ReadLine(szLine, sizeof(szLine), &Length))
        pState->ReturnNull();
    else
        pState->ReturnString(szLine, Length);
}

void RegisterTextReaderClass(ReflectedNamespace* global)
{
    // Each function gets this class as its user pointer, which is used to check the this-value and
    // to stamp new instances.
    ReflectedClass* reader = global->NewClass("TextReader");
    reader->RegisterConstructor("tx", FunctionTextReaderConstruct, reader);
    reader->RegisterFunction("close", "t", FunctionTextReaderClose, reader);
    reader->RegisterFunction("loadText", "t", FunctionTextReaderLoadText, reader);
    reader->RegisterFunction("readLine", "t", FunctionTextReaderReadLine, reader);
    reader->RegisterFunction("readCharacter", "t", FunctionTextReaderReadCharacter, reader);
}

} // namespace Tarnwell3D
