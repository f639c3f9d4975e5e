// Test helper: builds binary "HBF" chunk files byte by byte, so the reader is checked against the
// format as written down rather than against a writer of our own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace ChunkFileBuilder
{
typedef std::vector<uint8_t> Bytes;

struct tNode
{
    uint32_t m_Type;
    std::string m_Name;
    Bytes m_Data;
    std::vector<tNode> m_Children;
};

inline void PutU16(Bytes& Out, uint32_t Value)
{
    Out.push_back(uint8_t(Value));
    Out.push_back(uint8_t(Value >> 8));
}

inline void PutU32(Bytes& Out, uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(uint8_t(Value >> Shift));
}

inline void Put7Bit(Bytes& Out, uint32_t Value)
{
    for (; Value > 127; Value >>= 7)
        Out.push_back(uint8_t(Value | 0x80));
    Out.push_back(uint8_t(Value));
}

inline void PutString(Bytes& Out, const std::string& Text)
{
    Put7Bit(Out, uint32_t(Text.size()));
    Out.insert(Out.end(), Text.begin(), Text.end());
}

// The data of an element chunk: its text, then its attributes as a map of strings.
inline Bytes ElementData(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Attributes)
{
    Bytes Out;
    PutString(Out, Text);
    Put7Bit(Out, uint32_t(Attributes.size()));
    for (const auto& Attribute : Attributes)
    {
        Out.push_back(2); // string
        PutString(Out, Attribute.first);
        PutString(Out, Attribute.second);
    }
    return Out;
}

inline tNode Element(const std::string& Name, const std::string& Text = "",
                     const std::vector<std::pair<std::string, std::string>>& Attributes = {},
                     std::vector<tNode> Children = {})
{
    return tNode{93, Name, ElementData(Text, Attributes), std::move(Children)};
}

// A chunk body of the given version; Padding adds unread bytes inside a version-6 header and
// after its data, as that version allows.
inline Bytes Body(const tNode& Node, uint32_t Version, uint32_t Padding = 0)
{
    Bytes Out;
    if (Version == 6)
        PutU16(Out, uint32_t(1 + Node.m_Name.size() + Padding));
    PutString(Out, Node.m_Name);
    if (Version == 6)
    {
        Out.insert(Out.end(), Padding, 0xEE);
        PutU32(Out, uint32_t(4 + Node.m_Data.size() + Padding));
    }
    PutU32(Out, uint32_t(Node.m_Data.size()));
    Out.insert(Out.end(), Node.m_Data.begin(), Node.m_Data.end());
    if (Version == 6)
    {
        Out.insert(Out.end(), Padding, 0xEE);
        PutU16(Out, uint32_t(Node.m_Children.size()));
    }
    else
        PutU32(Out, uint32_t(Node.m_Children.size()));
    for (const tNode& Child : Node.m_Children)
    {
        PutU32(Out, Child.m_Type);
        Bytes ChildBody = Body(Child, Version, Padding);
        Out.insert(Out.end(), ChildBody.begin(), ChildBody.end());
    }
    return Out;
}

inline Bytes Header(uint8_t Marker, uint32_t Version)
{
    Bytes Out = {'H', 'B', 'F', Marker};
    PutU32(Out, Version);
    if (Version == 8)
        PutU32(Out, 0xDEADBEEF);
    return Out;
}

// A plain file whose root holds the given top-level chunks.
inline Bytes PlainFile(const std::vector<tNode>& TopLevel, uint32_t Version, uint32_t Padding = 0)
{
    Bytes Out = Header(0xFF, Version);
    PutU32(Out, 0);
    Bytes Root = Body(tNode{0, "", {}, TopLevel}, Version, Padding);
    Out.insert(Out.end(), Root.begin(), Root.end());
    return Out;
}

inline Bytes Deflate(const Bytes& Plain)
{
    uLongf Length = compressBound(uLong(Plain.size()));
    Bytes Packed(Length);
    compress(Packed.data(), &Length, Plain.data(), uLong(Plain.size()));
    Packed.resize(Length);
    return Packed;
}

// A compressed file; the stated sizes can be overridden to describe a damaged block.
inline Bytes CompressedFile(const std::vector<tNode>& TopLevel, uint32_t Version, int64_t StatedInflated = -1,
                            int64_t StatedPacked = -1)
{
    Bytes Plain;
    PutU32(Plain, 0);
    Bytes Root = Body(tNode{0, "", {}, TopLevel}, Version);
    Plain.insert(Plain.end(), Root.begin(), Root.end());
    const Bytes Packed = Deflate(Plain);

    Bytes Out = Header('Z', Version);
    PutU32(Out, StatedInflated >= 0 ? uint32_t(StatedInflated) : uint32_t(Plain.size()));
    PutU32(Out, StatedPacked >= 0 ? uint32_t(StatedPacked) : uint32_t(Packed.size()));
    PutU32(Out, 1234);
    Out.insert(Out.end(), Packed.begin(), Packed.end());
    return Out;
}
} // namespace ChunkFileBuilder
