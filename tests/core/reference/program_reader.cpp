#include "reference.h"

#include <cstring>

#include "core/text/number_text.h"

namespace stankopis::reference {

core::ProgramText ParseProgram(std::string_view bytes) {
  core::ProgramText result;
  result.text.reserve(bytes.size() + bytes.size() / 16);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::int64_t count = 0;
  // CRs already seen not to be followed by LF, so a long run of them is
  // looked at once rather than once per CR.
  const char* loneCrsEnd = p;
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    const std::string_view line = core::Trimmed(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
    if (!result.text.empty()) result.text.append("\r\n");
    result.text.append(line);
    ++count;
    p = lineEnd;
    if (p < end && *p == '\r' && p >= loneCrsEnd) {
      // Some CAM systems end lines with CR CR LF: a run of CRs and its LF is one line end.
      const char* run = p;
      while (run < end && *run == '\r') ++run;
      if (run < end && *run == '\n') {
        p = run + 1;
        continue;
      }
      loneCrsEnd = run;
    }
    if (p < end) ++p;
  }
  result.lineCount = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
  return result;
}

}  // namespace stankopis::reference
