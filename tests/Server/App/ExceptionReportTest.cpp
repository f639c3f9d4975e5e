/*
 * Checks that CallReportingExceptions returns the callable's own result, and that when an
 * exception escapes it logs an error and returns 1 instead.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Server/App/ExceptionReport.h"
#include "tests/Engine/LogCapture.h"

namespace
{
TEST(ExceptionReport, ResultPassesThrough)
{
    CLogCapture Capture;
    EXPECT_EQ(CallReportingExceptions([] { return 0; }), 0);
    EXPECT_EQ(CallReportingExceptions([] { return 1; }), 1);
    EXPECT_EQ(Capture.Text(), "");
}

TEST(ExceptionReport, AnEscapedExceptionIsAnErrorAndAFailure)
{
    CLogCapture Capture;
    EXPECT_EQ(CallReportingExceptions([]() -> int { throw std::runtime_error("boom"); }), 1);
    // The message follows the bold red escape that starts an error line.
    EXPECT_NE(Capture.Text().find("\033[31;1mUnhandled exception: boom"), std::string::npos) << Capture.Text();
    EXPECT_EQ(CallReportingExceptions([]() -> int { throw 42; }), 1);
    // A thrown int carries no message, so the report names an unknown type.
    EXPECT_NE(Capture.Text().find("Unhandled exception of an unknown type"), std::string::npos);
}
} // namespace
