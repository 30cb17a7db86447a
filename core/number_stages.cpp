#include "core/number_stages.h"

#include <cstring>

#include "core/coordinate_modes.h"
#include "core/coordinate_scan.h"
#include "core/scaling.h"

namespace stankopis::core {

namespace {

// Where a line ends: at every line feed, or only at a CR LF.
enum class LineBreak { LineFeed, CrLf };

// Pieces cut into runs of whole lines; the line the last piece ends in is
// held until its end comes. Take gets each run, ended by its line's break.
template <LineBreak kBreak>
class WholeLines {
 public:
  template <class Take>
  void Feed(std::string_view piece, Take&& take) {
    if (!held_.empty()) {
      const std::size_t first = FirstBreak(piece, held_.back());
      if (first == std::string_view::npos) {
        held_.append(piece);
        return;
      }
      held_.append(piece.substr(0, first + 1));
      take(std::string_view(held_));
      held_.clear();
      piece.remove_prefix(first + 1);
    }
    // Before the piece stands a line feed or nothing, so its first byte
    // cannot end a CR LF.
    const std::size_t last = LastBreak(piece);
    if (last == std::string_view::npos) {
      held_.assign(piece);
      return;
    }
    take(piece.substr(0, last + 1));
    held_.assign(piece.substr(last + 1));
  }
  const std::string& Held() const { return held_; }

 private:
  // The line feed that ends the first line; before is the byte ahead of the piece.
  static std::size_t FirstBreak(std::string_view piece, char before) {
    for (std::size_t p = 0; p < piece.size();) {
      const void* found = std::memchr(piece.data() + p, '\n', piece.size() - p);
      if (found == nullptr) break;
      const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
      if (kBreak == LineBreak::LineFeed || (lf > 0 ? piece[lf - 1] : before) == '\r') return lf;
      p = lf + 1;
    }
    return std::string_view::npos;
  }
  static std::size_t LastBreak(std::string_view piece) {
    for (std::size_t n = piece.size(); n > 0;) {
      const void* found = memrchr(piece.data(), '\n', n);
      if (found == nullptr) break;
      const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
      if (kBreak == LineBreak::LineFeed || (lf > 0 && piece[lf - 1] == '\r')) return lf;
      n = lf;
    }
    return std::string_view::npos;
  }

  std::string held_;
};

class Scaling final : public TextStage {
 public:
  explicit Scaling(double divisor) : divisor_(divisor) {}
  void Feed(std::string_view piece, std::string& out) override {
    lines_.Feed(piece, [&](std::string_view lines) { AppendScaledCoordinates(lines, divisor_, out); });
  }
  void Finish(std::string& out) override { AppendScaledCoordinates(lines_.Held(), divisor_, out); }

 private:
  double divisor_;
  WholeLines<LineBreak::LineFeed> lines_;
};

class SumCheck final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string&) override {
    lines_.Feed(piece, [&](std::string_view lines) { scanner_.Scan(lines, /*last=*/false); });
  }
  void Finish(std::string& out) override {
    scanner_.Scan(lines_.Held(), /*last=*/true);
    scanner_.Finish();
    for (const std::string& line : SumReportLines(sums_)) out.append(line).append("\r\n");
    // Room for every block's longest figures and a CR LF more: what is not
    // written is never touched, and the listing is not copied to grow.
    out.reserve(out.size() + static_cast<std::size_t>(table_.BlockCount) * 48 + 2);
    scanner_.AppendListing(out);
  }

 private:
  BlockTable table_;
  ScanSums sums_;
  CoordinateScanner scanner_{table_, sums_};
  WholeLines<LineBreak::CrLf> lines_;
};

class ModeConversionStageImpl final : public TextStage {
 public:
  ModeConversionStageImpl(LineMode target, std::optional<LineMode> firstMode,
                          std::vector<std::string>* notices)
      : target_(target), notices_(notices) {
    if (firstMode) converter_.emplace(target, *firstMode);
  }
  void Feed(std::string_view piece, std::string& out) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      if (!converter_) {
        // The lines before the first mode word wait for it.
        const LineMode mode = FirstMode(lines);
        if (mode == LineMode::None) {
          waiting_.append(lines);
          return;
        }
        converter_.emplace(target_, mode);
        converter_->Convert(waiting_, /*last=*/false, out);
        std::string().swap(waiting_);
      }
      converter_->Convert(lines, /*last=*/false, out);
    });
  }
  void Finish(std::string& out) override {
    if (!converter_) {
      converter_.emplace(target_, LineMode::None);
      converter_->Convert(waiting_, /*last=*/false, out);
    }
    converter_->Convert(lines_.Held(), /*last=*/true, out);
    if (notices_ != nullptr && converter_->FirstPositionLine() > 0)
      notices_->push_back(PositionLinesNotice(converter_->FirstPositionLine()));
  }

 private:
  LineMode target_;
  std::vector<std::string>* notices_;
  std::optional<ModeConverter> converter_;
  std::string waiting_;
  WholeLines<LineBreak::CrLf> lines_;
};

class ModeFinding final : public FirstModeFinder {
 public:
  void Feed(std::string_view piece, std::string&) override {
    if (mode_) return;
    lines_.Feed(piece, [&](std::string_view lines) {
      if (mode_) return;
      if (const LineMode mode = FirstMode(lines); mode != LineMode::None) mode_ = mode;
    });
  }
  void Finish(std::string&) override {
    if (!mode_) mode_ = FirstMode(lines_.Held());
  }
  const std::optional<LineMode>& Mode() const override { return mode_; }

 private:
  std::optional<LineMode> mode_;
  WholeLines<LineBreak::CrLf> lines_;
};

}  // namespace

std::unique_ptr<TextStage> ScalingStage(double divisor) { return std::make_unique<Scaling>(divisor); }

std::unique_ptr<TextStage> SumCheckStage() { return std::make_unique<SumCheck>(); }

std::unique_ptr<TextStage> ModeConversionStage(LineMode target, std::optional<LineMode> firstMode,
                                               std::vector<std::string>* notices) {
  return std::make_unique<ModeConversionStageImpl>(target, firstMode, notices);
}

std::unique_ptr<FirstModeFinder> FirstModeFinderStage() { return std::make_unique<ModeFinding>(); }

}  // namespace stankopis::core
