#pragma once
// Turning the bytes of a program file into the source pane's text.

#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

struct ProgramText {
  std::string text;  // lines joined by CR LF
  std::int32_t lineCount = 0;
};

// Each line (ended by CR LF, a run of CRs and an LF, a lone LF or a lone CR) is trimmed of blanks and
// becomes a line of the text; commas and quotes are ordinary characters.
// Empty lines before the first non-empty one leave no line but are counted;
// a line end at the very end of the file gives no further line.
// ProgramReaderStage (text_stages.h) over the bytes as one piece.
ProgramText ParseProgram(std::string_view bytes);

// What saving writes: the text followed by CR LF.
std::string ProgramFileBytes(std::string_view text);

}  // namespace stankopis::core
