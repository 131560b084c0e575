// Ctrl+C and the requests to end the process (SIGINT and SIGTERM; on Windows
// the console's Ctrl+C, Ctrl+Break and close events) set CliInterrupted, so a
// running `watch` ends its cycle and the log gets its closing lines; outside
// watch's loop (a speed search, the set-up, a read) they break off the link's
// waits at once, so that the companion ends within a moment.
#pragma once

void CatchInterrupts();

// Called when the companion has closed its port and log. On Windows the
// process ends as soon as a console close handler returns, so that handler
// waits for this (for a few seconds at most).
void InterruptsDone();
