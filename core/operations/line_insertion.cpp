#include "core/operations/line_insertion.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

class LineInsertion final : public TextStage {
 public:
  LineInsertion(std::vector<std::size_t> ticked, std::string_view before, std::string_view after)
      : ticked_(std::move(ticked)), before_(before), after_(after) {
    std::sort(ticked_.begin(), ticked_.end());
    ticked_.erase(std::unique(ticked_.begin(), ticked_.end()), ticked_.end());
    passing_ = ticked_.empty();
  }

  void Feed(std::string_view piece, std::string& out) override {
    const std::size_t n = piece.size();
    if (n == 0) return;
    if (passing_) return PassOn(piece, out);
    std::size_t i = 0;
    if (heldCr_) {
      heldCr_ = false;
      if (piece.front() == '\n') {
        EndLine(out);
        i = 1;
      } else {
        out.push_back('\r');
      }
    }
    CrLfScan lineEnds(piece, i);
    while (i < n) {
      if (!lineOpen_ && !IsTicked()) {
        // Lines before the next tick come out as they stand, in one copy.
        // A CR LF read with the piece before may have passed the last tick.
        const std::size_t stop = next_ < ticked_.size() ? ticked_[next_] : ~std::size_t{0};
        std::size_t last = n;
        while (line_ < stop) {
          const std::size_t at = lineEnds.Next();
          if (at == n) break;
          last = at;
          ++line_;
        }
        if (last != n) {
          Separate(out);
          out.append(piece.substr(i, last - i));
          i = last + 2;
          continue;
        }
      }
      if (!lineOpen_) BeginLine(out);
      const std::size_t at = lineEnds.Next();
      if (at == n) {
        // A CR at the end of the piece may begin a line end.
        heldCr_ = piece.back() == '\r';
        out.append(piece.substr(i, n - i - static_cast<std::size_t>(heldCr_)));
        break;
      }
      out.append(piece.substr(i, at - i));
      EndLine(out);
      i = at + 2;
      if (next_ == ticked_.size()) {
        // The CR LF just read goes in front of the next line, if there is one.
        passing_ = true;
        owed_ = "\r\n";
        return PassOn(piece.substr(i), out);
      }
    }
  }
  void Finish(std::string& out) override {
    if (passing_) {
      // A CR LF at the very end gives no further line; a lone CR is a character.
      if (owed_ == "\r") out.push_back('\r');
      owed_.clear();
      return;
    }
    if (heldCr_) out.push_back('\r');
    heldCr_ = false;
    if (lineOpen_) EndLine(out);
  }

 private:
  // With no tick ahead, the rest of the text is the result as it stands but
  // for a CR LF at its very end, which is held back until more follows.
  void PassOn(std::string_view piece, std::string& out) {
    if (piece.empty()) return;
    std::string joined;
    if (piece.size() < 2) {
      joined = owed_;
      joined.append(piece);
      owed_.clear();
      piece = joined;
    }
    const std::size_t n = piece.size();
    const std::size_t held = piece.ends_with("\r\n") ? 2 : piece.back() == '\r' ? 1 : 0;
    out.append(owed_);
    out.append(piece.substr(0, n - held));
    owed_.assign(piece.substr(n - held));
  }

  bool IsTicked() const { return next_ < ticked_.size() && ticked_[next_] == line_; }

  void Separate(std::string& out) {
    if (!first_) out.append("\r\n");
    first_ = false;
  }

  // "N<number> " as the trimmed NumberText of a whole number writes it, then the text.
  void PutInserted(std::string_view inserted, std::string& out) {
    Separate(out);
    char prefix[24];
    prefix[0] = 'N';
    const auto written = std::to_chars(prefix + 1, prefix + sizeof prefix - 1, line_);
    *written.ptr = ' ';
    out.append(prefix, written.ptr + 1);
    out.append(inserted);
  }

  void BeginLine(std::string& out) {
    if (IsTicked() && !before_.empty()) PutInserted(before_, out);
    Separate(out);
    lineOpen_ = true;
  }

  void EndLine(std::string& out) {
    if (IsTicked()) {
      if (!after_.empty()) PutInserted(after_, out);
      ++next_;
    }
    ++line_;
    lineOpen_ = false;
  }

  std::vector<std::size_t> ticked_;  // sorted, each once
  std::string before_, after_;
  std::size_t next_ = 0;  // the first tick not behind the current line
  std::size_t line_ = 0;  // 0-based number of the current or next line
  bool lineOpen_ = false;
  bool first_ = true;     // no line written yet
  bool heldCr_ = false;   // the open line's last byte so far, a CR, not yet written
  bool passing_ = false;  // no tick ahead: bytes pass as they are
  std::string owed_;      // passing: the end of the bytes so far, which may be the text's last CR LF
};

}  // namespace

std::vector<std::string> SplitInsertionLines(std::string_view text, ProgressObserver* progress) {
  std::vector<std::string> lines;
  const std::size_t n = text.size();
  if (n == 0) return lines;
  if (progress) progress->Begin(static_cast<std::int64_t>(n));
  const char* const data = text.data();
  std::size_t start = 0;  // of the current line
  std::size_t from = 0;   // where to look for the next CR
  while (start < n) {
    // A CR as the last character cannot begin a pair.
    const void* cr = from + 1 < n ? std::memchr(data + from, '\r', n - 1 - from) : nullptr;
    if (cr == nullptr) {
      lines.emplace_back(data + start, n - start);
      break;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    if (data[at + 1] != '\n') {
      from = at + 1;
      continue;
    }
    lines.emplace_back(data + start, at - start);
    start = from = at + 2;
  }
  if (progress) progress->At(static_cast<std::int64_t>(n));
  if (progress) progress->Finish(false);
  return lines;
}

std::size_t CountInsertionLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t at = NextCrLf(text, 0); at < text.size(); at = NextCrLf(text, at + 2)) ++lines;
  return lines + static_cast<std::size_t>(!text.empty() && !text.ends_with("\r\n"));
}

std::unique_ptr<TextStage> LineInsertionStage(std::vector<std::size_t> ticked, std::string_view before,
                                              std::string_view after) {
  return std::make_unique<LineInsertion>(std::move(ticked), before, after);
}

}  // namespace stankopis::core
