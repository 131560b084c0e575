// SIGINT and SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break and close
// events) close the main window the way its close button does, so the port is
// closed and the log gets its closing lines.
#pragma once

class QWidget;

// Installs the handlers for the lifetime of window; the window is closed from
// the event loop, never from inside the signal handler.
void CloseOnTerminationSignals(QWidget* window);
