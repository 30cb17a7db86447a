#pragma once
// System calls for files/ that a test makes fail, fall short or stop: the
// test hands Faulty() to what it drives in place of the system's calls, which
// they make as they are until told otherwise below.

#include <cstddef>

#include "files/system_calls.h"

namespace stankopis::files::testing {

// The calls the faults below are made in.
SystemCalls& Faulty();

enum class Step { Open, Read, Write, Sync, Close, Chown, Chmod, Link, Rename };

// The next call of that step fails with the system error (errno).
void FailNext(Step step, int systemError);
// The next write writes only this many bytes (and says so), as a full pipe or
// a signal can make it.
void ShortenNextWrite(std::size_t bytes);
// Every open of an unnamed file (O_TMPFILE) is refused, as a file system
// without them refuses it.
void RefuseUnnamedFiles();
// The next write first writes a byte to readyFd, then waits for ever: for a
// child process that a test ends by a signal in the middle of a save.
void StopAtNextWrite(int readyFd);
// Calls of each step since the last ClearFaults.
int CallsOf(Step step);
void ClearFaults();

}  // namespace stankopis::files::testing
