// CPasswordChecker: one checking thread fed by a bounded queue.
#include "Engine/PasswordChecker.h"

#include <pthread.h>

namespace Tarnwell3D
{

CPasswordChecker::CPasswordChecker() : m_Thread(&CPasswordChecker::Run, this) {}

CPasswordChecker::~CPasswordChecker()
{
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        // Setting the flag under the lock keeps the thread from missing it between testing its
        // predicate and waiting.
        m_bStopping = true;
    }
    m_Wake.notify_all();
    // The join waits for a check in progress. Queued checks are dropped, because Run returns as
    // soon as it sees m_bStopping.
    m_Thread.join();
}

bool CPasswordChecker::Submit(uint64_t Ticket, const CSecurePassword& Password, std::string Text)
{
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        // With 16 already waiting, the 17th is refused. The check being run has left the queue and
        // does not count.
        if (m_Waiting.size() >= kMaxWaiting)
            return false;
        m_Waiting.push_back(tCheck{Ticket, Password, std::move(Text)});
    }
    m_Wake.notify_one();
    return true;
}

std::vector<CPasswordChecker::tResult> CPasswordChecker::TakeResults()
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    std::vector<tResult> Results;
    // The swap hands over every result and leaves m_Done empty, all under the lock.
    Results.swap(m_Done);
    return Results;
}

bool CPasswordChecker::IsBusy()
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    // Untaken answers count as busy, so this stays true until the owner has called TakeResults.
    return !m_Waiting.empty() || m_Running != 0 || !m_Done.empty();
}

void CPasswordChecker::Run()
{
    pthread_setname_np(pthread_self(), "PasswordCheck");
    std::unique_lock<std::mutex> Guard(m_Mutex);
    for (;;)
    {
        m_Wake.wait(Guard, [this] { return m_bStopping || !m_Waiting.empty(); });
        if (m_bStopping)
            return;
        tCheck Check = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        ++m_Running;
        // The lock is dropped for the slow Verify, so Submit and TakeResults do not block.
        // Meanwhile m_Running keeps IsBusy true while the check is neither queued nor done.
        Guard.unlock();
        const bool bAccepted = Check.m_Password.Verify(Check.m_Text.c_str());
        Guard.lock();
        --m_Running;
        m_Done.push_back(tResult{Check.m_Ticket, bAccepted});
    }
}

} // namespace Tarnwell3D
