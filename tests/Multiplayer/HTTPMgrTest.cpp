// The HTTP client against an endpoint of our own on loopback: bodies and completions delivered in
// Process only, GET and POST, redirects followed and bounded, schemes other than http refused,
// writes that stop or pause the transfer, the full slot table, starts from inside a callback, and
// transfers dropped silently at shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Multiplayer/HTTPMgr.h"
#include "tests/Multiplayer/HTTPEndpoint.h"

namespace
{
// Filled by a request's callbacks and owned by the test, so it can still be read after the manager
// has deleted the request.
struct tOutcome
{
    std::string m_Body;
    // Counts the Write calls that took data; more than one shows the body arrived split.
    size_t m_Pieces = 0;
    bool m_bCompleted = false;
    CURLcode m_Result = CURLE_OK;
    // Stays -1 until OnCompleted runs.
    long m_Code = -1;
    // Set by the request's destructor, so tests can check that the manager deleted the request.
    bool m_bDeleted = false;
};

enum eWriteMode
{
    WRITE_ACCEPT,
    WRITE_REFUSE,     // returns 0: the transfer ends with a write error
    WRITE_PAUSE_ONCE, // pauses the first piece, takes it when it comes again
};

// Passed to Mgr.Start as a new object. The tests expect the manager to delete it after completion,
// when Start refuses it, and at shutdown.
class CRecordingRequest : public CHTTPRequest
{
public:
    // OnDone runs after the outcome is recorded, so a test can start another transfer from inside
    // a completion.
    CRecordingRequest(tOutcome& Outcome, eWriteMode Mode, std::function<void()> OnDone = nullptr)
        : m_Outcome(Outcome), m_Mode(Mode), m_OnDone(std::move(OnDone))
    {
    }
    ~CRecordingRequest() override { m_Outcome.m_bDeleted = true; }
    // Follows the libcurl write-callback rule: returning fewer bytes than given ends the transfer
    // with CURLE_WRITE_ERROR, and CURL_WRITEFUNC_PAUSE pauses it so the same data is delivered
    // again once unpaused.
    size_t Write(const void* pData, size_t Size) override
    {
        if (m_Mode == WRITE_REFUSE)
            return 0;
        if (m_Mode == WRITE_PAUSE_ONCE && !m_bPausedOnce)
        {
            m_bPausedOnce = true;
            // The paused piece is neither counted nor appended; it comes back later, so the body
            // is still complete.
            return CURL_WRITEFUNC_PAUSE;
        }
        ++m_Outcome.m_Pieces;
        m_Outcome.m_Body.append(static_cast<const char*>(pData), Size);
        return Size;
    }
    void OnCompleted(CURLcode Result, long Code) override
    {
        m_Outcome.m_bCompleted = true;
        m_Outcome.m_Result = Result;
        m_Outcome.m_Code = Code;
        if (m_OnDone)
            m_OnDone();
    }

private:
    tOutcome& m_Outcome;
    eWriteMode m_Mode;
    bool m_bPausedOnce = false;
    std::function<void()> m_OnDone;
};

// Runs passes until the outcome completes; bounded by a pass count, not a clock.
void RunUntilDone(CHTTPMgr& Mgr, const tOutcome& Outcome)
{
    // At most 2000 passes with a 5 ms sleep each, about 10 s. It returns as soon as the outcome
    // completes, and callers assert completion themselves.
    for (int Pass = 0; Pass < 2000 && !Outcome.m_bCompleted; ++Pass)
    {
        // Write and OnCompleted are only called from Process, so this loop on the test thread
        // drives them.
        Mgr.Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One transfer with the libcurl result, HTTP status and body it must end with.
struct TransferCase
{
    const char* m_Name;
    std::string m_Path; // on the endpoint; a full URL when it has a scheme
    std::string m_Post;
    eWriteMode m_Mode;
    CURLcode m_Result;
    long m_Code;
    std::string m_Body;
};

void PrintTo(const TransferCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class HTTPTransfer : public testing::TestWithParam<TransferCase>
{
protected:
    // curl_global_init runs once for the suite before any manager exists; the TEST_F cases below
    // share this fixture.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
    // Each test gets a fresh endpoint; Url reads the port it actually bound.
    void SetUp() override { ASSERT_TRUE(m_Endpoint.Start()); }
    CHTTPEndpoint m_Endpoint;
};

TEST_P(HTTPTransfer, DeliversBodyAndCompletionInProcess)
{
    const TransferCase& Case = GetParam();
    CHTTPMgr Mgr("Brindle-test");
    tOutcome Outcome;
    // A path containing "://" is used as the whole URL, which is how the scheme and
    // unreachable-host cases leave the endpoint.
    const std::string Url = Case.m_Path.find("://") != std::string::npos ? Case.m_Path : m_Endpoint.Url(Case.m_Path);
    ASSERT_TRUE(Mgr.Start(new CRecordingRequest(Outcome, Case.m_Mode), Url, Case.m_Post));
    EXPECT_FALSE(Outcome.m_bCompleted); // nothing happens before the first pass
    RunUntilDone(Mgr, Outcome);
    ASSERT_TRUE(Outcome.m_bCompleted);
    // The manager deletes the request once it has completed.
    EXPECT_TRUE(Outcome.m_bDeleted);
    EXPECT_EQ(Outcome.m_Result, Case.m_Result) << curl_easy_strerror(Outcome.m_Result);
    EXPECT_EQ(Outcome.m_Code, Case.m_Code);
    EXPECT_EQ(Outcome.m_Body, Case.m_Body);
    // The finished transfer no longer counts as active.
    EXPECT_EQ(Mgr.GetActiveCount(), 0u);
}

// MissingPage ends with CURLE_OK and status 404 carrying the server's own error body, so HTTP
// error statuses are not curl errors. The redirect loop stops with the last status 302. A refused
// write still records 200, because the status line arrived before the body. Refused schemes and
// the closed port 1 have no response, so the code is 0.
const TransferCase kTransferCases[] = {
    {"Get", "/hello", "", WRITE_ACCEPT, CURLE_OK, 200, "hello body"},
    {"EmptyPostIsGet", "/echo", "", WRITE_ACCEPT, CURLE_OK, 200, "GET "},
    {"PostSendsTheBodyAsItIs", "/echo", "a=1&b=\x01\xff", WRITE_ACCEPT, CURLE_OK, 200, "POST a=1&b=\x01\xff"},
    {"RedirectFollowed", "/redirect", "", WRITE_ACCEPT, CURLE_OK, 200, "hello body"},
    {"RedirectLoopStops", "/loop", "", WRITE_ACCEPT, CURLE_TOO_MANY_REDIRECTS, 302, ""},
    {"BigBodyInPieces", "/big", "", WRITE_ACCEPT, CURLE_OK, 200, std::string(CHTTPEndpoint::kBigSize, 'b')},
    {"RefusedWriteEndsTheTransfer", "/hello", "", WRITE_REFUSE, CURLE_WRITE_ERROR, 200, ""},
    {"PausedWriteResumesNextPass", "/hello", "", WRITE_PAUSE_ONCE, CURLE_OK, 200, "hello body"},
    {"MissingPage", "/nothing", "", WRITE_ACCEPT, CURLE_OK, 404, "Error 404: Not Found\nNot Found"},
    {"FileSchemeRefused", "file:///etc/passwd", "", WRITE_ACCEPT, CURLE_UNSUPPORTED_PROTOCOL, 0, ""},
    {"FtpSchemeRefused", "ftp://127.0.0.1:1/x", "", WRITE_ACCEPT, CURLE_UNSUPPORTED_PROTOCOL, 0, ""},
    {"UnreachableHost", "http://127.0.0.1:1/", "", WRITE_ACCEPT, CURLE_COULDNT_CONNECT, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Transfers, HTTPTransfer, testing::ValuesIn(kTransferCases),
                         [](const testing::TestParamInfo<TransferCase>& Info)
                         { return std::string(Info.param.m_Name); });

// 256 KiB is more than libcurl passes to a single write call, so the body has to arrive in several
// pieces.
TEST_F(HTTPTransfer, BigBodyArrivesInSeveralPieces)
{
    CHTTPMgr Mgr("Brindle-test");
    tOutcome Outcome;
    ASSERT_TRUE(Mgr.Start(new CRecordingRequest(Outcome, WRITE_ACCEPT), m_Endpoint.Url("/big"), ""));
    RunUntilDone(Mgr, Outcome);
    EXPECT_GT(Outcome.m_Pieces, 1u);
}

TEST_F(HTTPTransfer, StartFromACompletionCallbackRunsLater)
{
    CHTTPMgr Mgr("Brindle-test");
    tOutcome First, Second;
    ASSERT_TRUE(Mgr.Start(new CRecordingRequest(First, WRITE_ACCEPT,
                                                [&] {
                                                    // This runs inside First's OnCompleted, during a
                                                    // Process pass.
                                                    EXPECT_TRUE(Mgr.Start(new CRecordingRequest(Second, WRITE_ACCEPT),
                                                                          m_Endpoint.Url("/hello"), ""));
                                                }),
                          m_Endpoint.Url("/hello"), ""));
    RunUntilDone(Mgr, First);
    ASSERT_TRUE(First.m_bCompleted);
    // The transfer started from the callback has not finished by the time First's completion
    // returns.
    EXPECT_FALSE(Second.m_bCompleted);
    RunUntilDone(Mgr, Second);
    EXPECT_EQ(Second.m_Body, "hello body");
}

TEST_F(HTTPTransfer, FullTableRefusesAndShutdownReportsNothing)
{
    // One outcome per slot, plus one more for the request that must be refused.
    std::vector<tOutcome> Outcomes(CHTTPMgr::kSlots + 1);
    {
        // No Process runs inside this block, so every transfer is still pending when Mgr is
        // destroyed at its end.
        CHTTPMgr Mgr("Brindle-test");
        for (size_t i = 0; i < CHTTPMgr::kSlots; ++i)
            ASSERT_TRUE(Mgr.Start(new CRecordingRequest(Outcomes[i], WRITE_ACCEPT), m_Endpoint.Url("/hello"), ""));
        EXPECT_FALSE(Mgr.Start(new CRecordingRequest(Outcomes.back(), WRITE_ACCEPT), m_Endpoint.Url("/hello"), ""));
        // A refused request is deleted at once instead of being kept.
        EXPECT_TRUE(Outcomes.back().m_bDeleted);
        EXPECT_EQ(Mgr.GetActiveCount(), CHTTPMgr::kSlots);
    }
    // Every request, including the refused one, was deleted and none reported completion.
    for (const tOutcome& Outcome : Outcomes)
    {
        EXPECT_FALSE(Outcome.m_bCompleted);
        EXPECT_TRUE(Outcome.m_bDeleted);
    }
}

TEST_F(HTTPTransfer, SlotsAreReusedAfterCompletion)
{
    CHTTPMgr Mgr("Brindle-test");
    tOutcome Outcome;
    ASSERT_TRUE(Mgr.Start(new CRecordingRequest(Outcome, WRITE_ACCEPT), m_Endpoint.Url("/hello"), ""));
    RunUntilDone(Mgr, Outcome);
    for (int i = 0; i < 3; ++i)
        Mgr.Process(); // an idle manager lets its multi handle go and makes a new one on demand
    tOutcome Again;
    // A new start after the idle passes must work again.
    ASSERT_TRUE(Mgr.Start(new CRecordingRequest(Again, WRITE_ACCEPT), m_Endpoint.Url("/hello"), ""));
    RunUntilDone(Mgr, Again);
    EXPECT_EQ(Again.m_Body, "hello body");
}
} // namespace
