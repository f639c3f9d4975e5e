// CPasswordChecker: bcrypt checks on a thread of their own. A check is deliberately slow (tens to
// hundreds of milliseconds); run on the main loop, a few guesses a second would stall the game.
// The owner submits checks and collects the answers in a later pass. Submit and TakeResults
// belong to the owner's thread; the destructor joins the checking thread after the check it is in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/SecurePassword.h"

namespace Tarnwell3D
{

class CPasswordChecker
{
public:
    // Checks waiting beyond this are refused: a guesser cannot queue unbounded work.
    static constexpr size_t kMaxWaiting = 16;

    struct tResult
    {
        uint64_t m_Ticket;
        bool m_bAccepted;
    };

    CPasswordChecker();
    ~CPasswordChecker();
    CPasswordChecker(const CPasswordChecker&) = delete;
    CPasswordChecker& operator=(const CPasswordChecker&) = delete;

    // Queues the check of Text against Password under the caller's ticket. False, with nothing
    // queued, when kMaxWaiting checks are already waiting.
    bool Submit(uint64_t Ticket, const CSecurePassword& Password, std::string Text);
    // The answers finished since the last call, in the order they were submitted.
    std::vector<tResult> TakeResults();
    // Whether checks are queued or running (their answers not yet taken).
    bool IsBusy();

private:
    struct tCheck
    {
        uint64_t m_Ticket;
        CSecurePassword m_Password;
        std::string m_Text;
    };

    void Run();

    std::mutex m_Mutex; // guards everything below
    std::condition_variable m_Wake;
    std::deque<tCheck> m_Waiting;
    std::vector<tResult> m_Done;
    size_t m_Running = 0;
    bool m_bStopping = false;
    std::thread m_Thread; // last: starts once the members above exist
};

} // namespace Tarnwell3D
