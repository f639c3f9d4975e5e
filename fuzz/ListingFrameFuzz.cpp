// Any WebSocket frame from the listing service: it is decoded in the listing's framing and logged
// or dropped, never read beyond its end.
#include <cstddef>
#include <cstdint>

#include "Server/Services/MasterlistAnnouncer.h"
#include "fuzz/QuietContext.h"

namespace
{
class CFuzzAnnouncer : public CMasterlistAnnouncer
{
public:
    CFuzzAnnouncer() : CMasterlistAnnouncer(nullptr) {} // frames never reach the server
    void Feed(const uint8_t* pData, size_t Length) { HandleFrame(1, pData, Length); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseQuietContext();
    static CFuzzAnnouncer Announcer;
    Announcer.Feed(data, size);
    return 0;
}
