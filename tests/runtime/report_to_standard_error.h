// For the death tests of the run-time: the reports on standard error,
// where a death test reads, and every ending through Shutdown, as after
// start-up.
#pragma once

// Binds ReportOut to a write-out on descriptor 2 and installs Shutdown as
// the ShutdownHook; the failure hooks are left as they are.
void EndRunsWithReportsOnStandardError();
