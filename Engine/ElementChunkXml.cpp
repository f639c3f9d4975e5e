// The XML half of CElementChunk: text to TinyXML to an element tree.
#include <cstring>
#include <tinyxml.h>

#include "Engine/ChunkTypes.h"
#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Engine/TextReader.h"

namespace Tarnwell3D
{
namespace
{
// Skips to just past the terminator; returns null when the text ends first.
const char* SkipPast(const char* pszText, const char* pszTerminator)
{
    const char* pszEnd = strstr(pszText, pszTerminator);
    return pszEnd != nullptr ? pszEnd + strlen(pszTerminator) : nullptr;
}

// The end of a tag that starts at pszTag ('<'), honouring quoted attribute values; null when the
// text ends first.
const char* FindTagEnd(const char* pszTag)
{
    char Quote = 0;
    for (const char* p = pszTag + 1; *p != '\0'; ++p)
    {
        if (Quote != 0)
            Quote = *p == Quote ? 0 : Quote;
        else if (*p == '"' || *p == '\'')
            Quote = *p;
        else if (*p == '>')
            return p;
    }
    return nullptr;
}

// True when elements nest deeper than the limit. TinyXML parses by recursion, so a document of
// many thousand nested elements would exhaust the stack before its depth could be refused; this
// scan measures the depth first, without recursion (the document element is level 1). Comments, CDATA, declarations and
// processing instructions are skipped whole.
bool NestsDeeperThan(const char* pszText, unsigned Limit)
{
    unsigned Depth = 0;
    for (const char* p = strchr(pszText, '<'); p != nullptr; p = strchr(p, '<'))
    {
        if (strncmp(p, "<!--", 4) == 0)
            p = SkipPast(p + 4, "-->");
        else if (strncmp(p, "<![CDATA[", 9) == 0)
            p = SkipPast(p + 9, "]]>");
        else if (p[1] == '?')
            p = SkipPast(p + 2, "?>");
        else
        {
            const char* pEnd = FindTagEnd(p);
            if (pEnd == nullptr)
                return false;
            if (p[1] == '/')
                Depth = Depth > 0 ? Depth - 1 : 0;
            else if (p[1] != '!' && pEnd[-1] != '/' && ++Depth > Limit)
                return true;
            p = pEnd + 1;
        }
        if (p == nullptr)
            return false;
    }
    return false;
}

// The parser has no place for a fault it meets at the end of the text (a truncated file): the
// end of the text is that place.
void WarnMalformed(const TiXmlDocument& Document, const char* pszSourceName, const char* pszText, size_t Length)
{
    int Line = Document.ErrorRow();
    int Column = Document.ErrorCol();
    if (Line <= 0)
    {
        Line = 1;
        Column = 1;
        for (const char* p = pszText; p < pszText + Length; ++p)
        {
            if (*p == '\n')
            {
                ++Line;
                Column = 1;
            }
            else
                ++Column;
        }
    }
    Context::LogWarn("%s is malformed at line %d, column %d: %s", pszSourceName, Line, Column, Document.ErrorDesc());
}
} // namespace

CElementChunk* CElementChunk::LoadText(Stream* pStream, const char* pszSourceName, eMalformed Malformed)
{
    CTextReader Reader(pStream);
    size_t Length = 0;
    const char* pszText = Reader.LoadText(Length);
    if (pszText == nullptr || Length == 0 || NestsDeeperThan(pszText, kMaxDepth + 1))
        return nullptr;

    // When tolerated, whatever element the parser produced before a fault is the document; the
    // warning tells an operator why a truncated file gave defaults.
    TiXmlDocument Document;
    Document.Parse(pszText);
    if (Document.Error())
    {
        WarnMalformed(Document, pszSourceName, pszText, Length);
        if (Malformed == eMalformed::Refuse)
            return nullptr;
    }
    const TiXmlElement* pRoot = Document.FirstChildElement();
    if (pRoot == nullptr)
        return nullptr;
    CElementChunk* pElement = CChunkTypes::m_Global.Create<CElementChunk>(CChunkTypes::kElement);
    if (!pElement->Associate(pRoot))
    {
        delete pElement;
        return nullptr;
    }
    return pElement;
}

bool CElementChunk::Associate(const TiXmlElement* pElement, unsigned Depth)
{
    SetName(pElement->ValueStr());

    const TiXmlNode* pFirst = pElement->FirstChild();
    const TiXmlText* pText = pFirst != nullptr ? pFirst->ToText() : nullptr;
    if (pText != nullptr)
        SetText(pText->Value(), pText->ValueStr().size());

    for (const TiXmlAttribute* pAttribute = pElement->FirstAttribute(); pAttribute != nullptr;
         pAttribute = pAttribute->Next())
        SetAttribute(pAttribute->Name(), pAttribute->Value());

    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        if (Depth + 1 > kMaxDepth)
            return false;
        CElementChunk* pChunk = CChunkTypes::m_Global.Create<CElementChunk>(CChunkTypes::kElement);
        AddChild(pChunk);
        if (!pChunk->Associate(pChild, Depth + 1))
            return false;
    }
    return true;
}
} // namespace Tarnwell3D
