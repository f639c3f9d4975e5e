// The entry's last line of defence: an exception that escapes the server's start-up, main loop or
// shutdown is logged at error level and turned into a failure exit status. Main thread only.
#pragma once

#include <functional>

// Returns Body's result; when Body throws, logs "Unhandled exception: <what>" as an error and
// returns 1, so a crash is never reported to the operator's tools as a clean exit.
int CallReportingExceptions(const std::function<int()>& Body);
