#pragma once
// System calls for files/ that a test makes fail, fall short or stop, put in
// place of the system's at the first use of any of these.

#include <cstddef>

namespace stankopis::files::testing {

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
