#pragma once

namespace service {

// The service process's own plumbing, usable before any Qt object exists: the signals that
// stop it, and detaching from the terminal when it runs as a daemon.
namespace ServiceProcess {

// Makes SIGTERM and SIGINT write one byte to a pipe and returns the pipe's reading end
// (-1 when no pipe could be made). A signal that comes before anything reads the pipe waits there.
int installSignalPipe();

// Runs the rest of the program as a daemon: the calling process waits until the daemon says
// whether it runs, then ends with 0; only the daemon returns, with the descriptor it reports
// on. Returns -1 when it could not detach (the caller then runs in the foreground).
int detach();
// The daemon tells the waiting starter that it runs (or that another copy already does).
void reportStarted(int fd);

// Sends log messages to the system log (a daemon has no terminal).
void useSystemLog();

} // namespace ServiceProcess
} // namespace service
