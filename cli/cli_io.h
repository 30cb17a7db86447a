#pragma once
// Getting bytes in and out of the batch tool.

#include <string>
#include <string_view>

#include "files/program_file.h"

namespace stankopis::cli {

// Puts /dev/null, opened the wrong way round, on each of standard input,
// output and error that was closed: a file the tool opens then never takes
// its number, and reading or writing it fails as a closed stream should.
void GuardStandardStreams();

// Says a failure on standard error, under the subject (a file name) when
// one is given; names and texts from the command line may be any bytes, and
// are said escaped.
void Complain(std::string_view subject, std::string_view message);

// A failure of files/ as the tool says it: the reason, what it is, its number.
std::string FailureText(const files::FileFailure& failure);

// The whole of bytes to fd, across partial writes: 0, or the system error.
int WriteAll(int fd, std::string_view bytes);

// What a system error of writing standard output means, in Russian.
std::string StandardOutputError(int systemError);

}  // namespace stankopis::cli
