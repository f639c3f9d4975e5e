// The element of a document tree: a name, an optional text and string attributes, with element
// children. Load() turns a binary "HBF" file or XML text into a tree of these; the caller owns the
// returned document element. Same threading rules as CChunk.
#pragma once

#include <cstddef>

#include "Engine/ArgumentMap.h"
#include "Engine/Arguments.h"
#include "Engine/Chunk.h"

class TiXmlElement;

namespace Tarnwell3D
{
class CElementChunk : public CChunk
{
public:
    // The text as a string payload, then the attributes as a map payload; false if either fails.
    bool ReadData(Stream* pData) override;
    bool WriteData(Stream* pOut) override;

    // What Load does with XML text that the parser reports as malformed.
    enum class eMalformed
    {
        Tolerate, // keep what was read before the fault
        Refuse,   // give null: a half-read file must not act as the whole one
    };

    // The document element of a binary or XML stream, owned by the caller, or null when the stream
    // holds no element. Keeps a reference to the stream for the call only. Malformed XML is warned
    // about (naming pszSourceName, the line, the column and the parser's message) and then kept up
    // to its fault or refused, as Malformed says.
    static CElementChunk* Load(Stream* pStream, const char* pszSourceName = "XML document",
                               eMalformed Malformed = eMalformed::Tolerate);

    const char* Value() const { return GetName().c_str(); }
    // The element's text and its length, or null when the element has none (an empty text is none).
    const char* GetText(size_t* pLength = nullptr) const;
    void SetText(const char* pszText, size_t Length);

    // The value of the attribute named exactly pszName, with its length; null when there is no such
    // attribute or it holds no string. Borrowed until the attribute changes.
    const char* Attribute(const char* pszName, size_t* pLength = nullptr) const;
    // Every attribute, by name.
    const CArgumentMap& GetAttributes() const { return m_Attributes; }
    // Replaces or adds a string attribute.
    void SetAttribute(const char* pszName, const char* pszValue);
    // True when the attribute exists and reads as "true"/"1"/"false"/"0"; *pbValue is then set.
    bool GetBoolAttribute(const char* pszName, bool* pbValue) const;
    // True whenever the attribute exists; text that is no number gives 0.
    bool GetInt32Attribute(const char* pszName, int* piValue) const;
    bool GetFloatAttribute(const char* pszName, float* pfValue) const;

    // Element walking by name (ignoring case; null matches any name). Borrowed pointers or null.
    CElementChunk* FirstChildElement(const char* pszName = nullptr) const;
    CElementChunk* NextSiblingElement(const char* pszName = nullptr) const;

    // Builds the element from a parsed XML element and its element descendants. False (with the
    // subtree left partly built) when the XML nests deeper than CChunk::kMaxDepth.
    bool Associate(const TiXmlElement* pElement, unsigned Depth = 0);

private:
    // Reads the whole stream as text and converts its XML document element; null when none.
    static CElementChunk* LoadText(Stream* pStream, const char* pszSourceName, eMalformed Malformed);

    CArgumentString m_Text;
    CArgumentMap m_Attributes;
};
} // namespace Tarnwell3D
