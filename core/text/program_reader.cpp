#include "core/text/program_reader.h"

#include <algorithm>
#include <climits>

#include "core/operations/stage_kernels.h"
#include "core/operations/text_stages.h"
#include "core/text/number_text.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

// Where lines as the text holds them, from the line at i on, stop being
// taken in blocks of 64 bytes: a few compares per 16 bytes instead of a search
// and a branch per line, and blocks at fixed steps, so that the next one can
// be read before this one is decided. sameTo becomes the CR of the last line
// taken. A CR LF is before i, so each block is read with the byte before it.
std::size_t SameLinesEnd(const char* data, std::size_t i, std::size_t n, std::size_t& sameTo) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), blank = _mm_set1_epi8(' ');
  std::size_t at = i;
  for (; at + 64 <= n; at += 64) {
    __m128i wrong = _mm_setzero_si128();
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + k));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + k - 1));
      const __m128i isCr = _mm_cmpeq_epi8(v, cr);
      // An LF without a CR before it or a CR without one after it; a line
      // begun by its CR (empty) or by a blank; a blank before a CR.
      wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(before, cr)));
      wrong = _mm_or_si128(
          wrong, _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_or_si128(isCr, _mm_cmpeq_epi8(v, blank))));
      wrong = _mm_or_si128(wrong, _mm_and_si128(isCr, _mm_cmpeq_epi8(before, blank)));
    }
    if (_mm_movemask_epi8(wrong) != 0) break;
  }
  // Up to the last LF of the blocks taken: a CR in the last byte of the last
  // one may lack its LF.
  std::size_t end = at;
  while (end > i && data[end - 1] != '\n') --end;
  if (end > i) {
    sameTo = end - 2;
    return end;
  }
#endif
  static_cast<void>(data);
  static_cast<void>(n);
  static_cast<void>(sameTo);
  return i;
}

class ProgramReading final : public TextStage {
 public:
  // The empty lines before the first non-empty one.
  std::int64_t DroppedLines() const { return dropped_; }
  void Feed(std::string_view piece, std::string& out) override {
    Walk(piece, out, [&](std::string_view same) { out.append(same); });
  }
  // Stretches of the piece that come out as they stand go to next as they
  // are, without a copy in between.
  void FeedOn(std::string_view piece, TextStage& next, std::string& between, std::string& out) override {
    between.clear();
    Walk(piece, between, [&](std::string_view same) {
      next.Feed(between, out);
      between.clear();
      next.Feed(same, out);
    });
    next.Feed(between, out);
  }
  void Finish(std::string& out) override {
    // A line end at the very end gives no further line.
    if (heldCrs_ > 0 || !line_.empty()) EndLine({}, out);
    for (std::size_t k = 1; k < heldCrs_; ++k) Put({}, out);
    heldCrs_ = 0;
  }

 private:
  template <class Same>
  void Walk(std::string_view piece, std::string& out, Same&& putStretch) {
    const char* const data = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    if (heldCrs_ > 0) {
      while (i < n && data[i] == '\r') ++heldCrs_, ++i;
      if (i == n) return;
      EndLine({}, out);
      if (data[i] == '\n') {
        ++i;
      } else {
        for (std::size_t k = 1; k < heldCrs_; ++k) Put({}, out);
      }
      heldCrs_ = 0;
    }
    std::size_t start = i;
    // Lines that are already as the text holds them (no blank at either end,
    // CR LF after them, the text begun) come out as they stand: "\r\n" and
    // the stretch up to the last one's CR LF, in one copy.
    std::size_t sameFrom = 0, sameTo = 0;
    auto putSame = [&] {
      if (sameTo == 0) return;
      out.append("\r\n");
      putStretch(std::string_view(data + sameFrom, sameTo - sameFrom));
      sameTo = 0;
    };
    while (i < n) {
      i = FindEither(data, i, n, '\r', '\n');
      if (i == n) break;
      const char c = data[i];
      if (c == '\r' && i + 1 < n && data[i + 1] == '\n' && textBegun_ && line_.empty() && i > start &&
          data[start] != ' ' && data[i - 1] != ' ') {
        if (sameTo == 0) sameFrom = start;
        sameTo = i;
        start = i = SameLinesEnd(data, i + 2, n, sameTo);
        continue;
      }
      putSame();
      if (c == '\n') {
        EndLine(piece.substr(start, i - start), out);
        start = ++i;
        continue;
      }
      // Some CAM systems end lines with CR CR LF: a run of CRs and its LF is
      // one line end; without the LF each CR ends a line.
      std::size_t run = i;
      while (run < n && data[run] == '\r') ++run;
      if (run == n) {
        line_.append(piece.substr(start, i - start));
        heldCrs_ = run - i;
        return;
      }
      EndLine(piece.substr(start, i - start), out);
      if (data[run] == '\n') {
        ++run;
      } else {
        for (std::size_t k = i + 1; k < run; ++k) Put({}, out);
      }
      start = i = run;
    }
    putSame();
    line_.append(piece.substr(start));
  }

  // Empty lines before the first non-empty one leave no line.
  void Put(std::string_view line, std::string& out) {
    const std::string_view trimmed = Trimmed(line);
    if (textBegun_) out.append("\r\n");
    out.append(trimmed);
    dropped_ += static_cast<std::int64_t>(!textBegun_ && trimmed.empty());
    textBegun_ = textBegun_ || !trimmed.empty();
  }
  void EndLine(std::string_view rest, std::string& out) {
    if (line_.empty()) {
      Put(rest, out);
    } else {
      line_.append(rest);
      Put(line_, out);
      line_.clear();
    }
  }

  std::string line_;         // begun in an earlier piece
  std::size_t heldCrs_ = 0;  // CRs at the end of the pieces so far, not yet known to end in LF
  bool textBegun_ = false;
  std::int64_t dropped_ = 0;  // lines that left none
};

}  // namespace

std::unique_ptr<TextStage> ProgramReaderStage() { return std::make_unique<ProgramReading>(); }

ProgramText ParseProgram(std::string_view bytes) {
  ProgramReading reader;
  ProgramText result;
  result.text.reserve(bytes.size() + bytes.size() / 16);
  reader.Feed(bytes, result.text);
  reader.Finish(result.text);
  // Every CR and LF of the file ends a line, so each CR LF of the text is one
  // that was put between two lines.
  const std::int64_t count =
      reader.DroppedLines() +
      (result.text.empty() ? 0 : 1 + std::count(result.text.begin(), result.text.end(), '\n'));
  result.lineCount = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
  return result;
}

std::string ProgramFileBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(text);
  out.append("\r\n");
  return out;
}

}  // namespace stankopis::core
