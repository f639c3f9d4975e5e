/*
 * Parses address text into CIPAddress and checks the port and the text that ToString writes back,
 * for a table of cases, for refused input and for a default-constructed object. Each case is
 * parsed with its port and formatted under the case's buffer size, then compared with the expected
 * text. Bad text must make Parse fail and leave the address set before it unchanged.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string>

#include "Network/IPAddress.h"

namespace
{
struct Case
{
    const char* name;
    const char* input;
    uint16_t port;
    size_t bufferSize;
    bool withPort;
    const char* expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// CutToBuffer passes a size of 8, so the expected text is the first seven characters, "192.168",
// plus the terminator, and ToString still reports success.
const Case kCases[] = {
    {"IPv4", "1.2.3.4", 22000, 64, false, "1.2.3.4"},
    {"IPv4WithPort", "1.2.3.4", 22000, 64, true, "1.2.3.4:22000"},
    {"IPv6WithPort", "::1", 80, 64, true, "[::1]:80"},
    {"IPv6", "fe80::1", 80, 64, false, "fe80::1"},
    {"CutToBuffer", "192.168.100.200", 1, 8, false, "192.168"},
};

class IPAddressTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(IPAddressTest, FormatsTheParsedAddress)
{
    const Case& c = GetParam();
    CIPAddress address;
    ASSERT_TRUE(address.Parse(c.input, c.port));
    EXPECT_EQ(address.GetPort(), c.port);
    // Every bufferSize in kCases is at most 64, so this buffer can hold whatever size the case
    // passes.
    char buffer[64];
    ASSERT_TRUE(address.ToString(buffer, c.bufferSize, c.withPort));
    EXPECT_STREQ(buffer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, IPAddressTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(IPAddressBadInputTest, RefusesTextThatIsNoAddress)
{
    for (const char* text : {"", "1.2.3", "256.1.1.1", "host.example", ":::1::"})
    {
        CIPAddress address = CIPAddress::FromIPv4(htonl(0x7F000001), 5);
        EXPECT_FALSE(address.Parse(text, 1)) << text;
        EXPECT_EQ(address.GetIPv4(), htonl(0x7F000001)) << text; // left unchanged
    }
    char buffer[4];
    EXPECT_FALSE(CIPAddress().ToString(buffer, 0, false));
}

TEST(IPAddressDefaultTest, IsIPv4Any)
{
    CIPAddress address;
    EXPECT_EQ(address.GetFamily(), AF_INET);
    EXPECT_EQ(address.GetPort(), 0);
    char buffer[32];
    ASSERT_TRUE(address.ToString(buffer, sizeof(buffer), true));
    EXPECT_STREQ(buffer, "0.0.0.0:0");
}
} // namespace
