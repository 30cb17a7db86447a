#include "core/number_stages.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/coordinate_modes.h"
#include "core/coordinate_scan.h"
#include "core/parallel_jobs.h"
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

// Whole lines gathered into batches of about sharing.batchBytes, each cut
// into up to sharing.parts parts at line ends for work on several threads;
// a batch's parts are handed on in order, so the cut shows in no result.
template <LineBreak kBreak>
class Batches {
 public:
  explicit Batches(StageSharing sharing)
      : batchBytes_(std::max<std::size_t>(sharing.batchBytes, 1)),
        parts_(sharing.parts > 0 ? sharing.parts : JobThreads()) {}
  // Work gets each batch's parts.
  template <class Work>
  void Take(std::string_view lines, Work&& work) {
    if (batch_.empty() && lines.size() >= batchBytes_) {
      work(Cut(lines));
      return;
    }
    batch_.append(lines);
    if (batch_.size() >= batchBytes_) Flush(work);
  }
  template <class Work>
  void Flush(Work&& work) {
    if (batch_.empty()) return;
    work(Cut(batch_));
    batch_.clear();
  }

 private:
  const std::vector<std::string_view>& Cut(std::string_view text) {
    cut_.clear();
    const std::size_t size = text.size();
    const std::size_t step = std::max<std::size_t>(size / parts_, 1);
    std::size_t from = 0;
    while (from < size && cut_.size() + 1 < parts_) {
      const std::size_t end = BreakAfter(text, std::min(size, from + step));
      if (end >= size) break;
      cut_.push_back(text.substr(from, end - from));
      from = end;
    }
    cut_.push_back(text.substr(from));
    return cut_;
  }
  // One past the first line break that ends at or after at, or the size.
  static std::size_t BreakAfter(std::string_view text, std::size_t at) {
    for (std::size_t p = at > 0 ? at - 1 : 0; p < text.size();) {
      const void* found = std::memchr(text.data() + p, '\n', text.size() - p);
      if (found == nullptr) break;
      const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (kBreak == LineBreak::LineFeed || (lf > 0 && text[lf - 1] == '\r')) return lf + 1;
      p = lf + 1;
    }
    return text.size();
  }

  std::size_t batchBytes_;
  std::size_t parts_;
  std::string batch_;
  std::vector<std::string_view> cut_;
};

// A part's job grows its own containers and puts them back at the end:
// growing them where they stand, side by side, would have the threads write
// to the same cache lines.
std::string TakeCleared(std::string& result) {
  std::string taken = std::move(result);
  taken.clear();
  return taken;
}

// The parts' results appended to out in order.
void AppendAll(const std::vector<std::string>& results, std::size_t count, std::string& out) {
  std::size_t size = out.size();
  for (std::size_t k = 0; k < count; ++k) size += results[k].size();
  out.reserve(size);
  for (std::size_t k = 0; k < count; ++k) out.append(results[k]);
}

class Scaling final : public TextStage {
 public:
  Scaling(double divisor, StageSharing sharing)
      // A zero divisor is taken as 100 by the first run it divides.
      : divisor_(divisor == 0.0 ? 100.0 : divisor), batches_(sharing) {}
  void Feed(std::string_view piece, std::string& out) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      batches_.Take(lines, [&](const auto& parts) { Work(parts, out); });
    });
  }
  void Finish(std::string& out) override {
    batches_.Flush([&](const auto& parts) { Work(parts, out); });
    AppendScaledCoordinates(lines_.Held(), divisor_, out);
  }

 private:
  void Work(const std::vector<std::string_view>& parts, std::string& out) {
    if (parts.size() == 1) {
      AppendScaledCoordinates(parts.front(), divisor_, out);
      return;
    }
    if (results_.size() < parts.size()) results_.resize(parts.size());
    RunJobs(parts.size(), [&](std::size_t k) {
      double divisor = divisor_;
      std::string result = TakeCleared(results_[k]);
      AppendScaledCoordinates(parts[k], divisor, result);
      results_[k] = std::move(result);
    });
    AppendAll(results_, parts.size(), out);
  }

  double divisor_;
  WholeLines<LineBreak::LineFeed> lines_;
  Batches<LineBreak::LineFeed> batches_;
  std::vector<std::string> results_;
};

class SumCheck final : public TextStage {
 public:
  explicit SumCheck(StageSharing sharing) : batches_(sharing) {}
  void Feed(std::string_view piece, std::string&) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      batches_.Take(lines, [&](const auto& parts) { Work(parts); });
    });
  }
  void Finish(std::string& out) override {
    batches_.Flush([&](const auto& parts) { Work(parts); });
    scanner_.Scan(lines_.Held(), /*last=*/true);
    scanner_.Finish();
    for (const std::string& line : SumReportLines(sums_)) out.append(line).append("\r\n");
    AppendListing(out);
  }

 private:
  void Work(const std::vector<std::string_view>& parts) {
    if (reads_.size() < parts.size()) reads_.resize(parts.size());
    RunJobs(parts.size(), [&](std::size_t k) {
      CoordinateScanner::ReadLines read = std::move(reads_[k]);
      CoordinateScanner::Read(parts[k], read);
      reads_[k] = std::move(read);
    });
    for (std::size_t k = 0; k < parts.size(); ++k) scanner_.Apply(reads_[k]);
  }
  // The listing's blocks written in parts on several threads.
  void AppendListing(std::string& out) {
    const std::size_t blocks = scanner_.Blocks();
    const std::size_t parts = std::clamp<std::size_t>(blocks / 4096, 1, JobThreads());
    if (parts == 1) {
      scanner_.AppendListing(out);
      return;
    }
    std::vector<std::string> results(parts);
    RunJobs(parts, [&](std::size_t k) {
      std::string result;
      scanner_.AppendListing(result, blocks * k / parts, blocks * (k + 1) / parts);
      results[k] = std::move(result);
    });
    AppendAll(results, parts, out);
  }

  BlockTable table_;
  ScanSums sums_;
  CoordinateScanner scanner_{table_, sums_};
  WholeLines<LineBreak::CrLf> lines_;
  Batches<LineBreak::CrLf> batches_;
  std::vector<CoordinateScanner::ReadLines> reads_;
};

class ModeConversionStageImpl final : public TextStage {
 public:
  ModeConversionStageImpl(LineMode target, std::optional<LineMode> firstMode,
                          std::vector<std::string>* notices, StageSharing sharing)
      : target_(target), notices_(notices), batches_(sharing) {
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
      batches_.Take(lines, [&](const auto& parts) { Work(parts, out); });
    });
  }
  void Finish(std::string& out) override {
    if (!converter_) {
      // The first mode word may yet stand on the line behind the last CR LF.
      converter_.emplace(target_, FirstMode(lines_.Held()));
      converter_->Convert(waiting_, /*last=*/false, out);
    }
    batches_.Flush([&](const auto& parts) { Work(parts, out); });
    converter_->Convert(lines_.Held(), /*last=*/true, out);
    if (notices_ != nullptr && converter_->FirstPositionLine() > 0)
      notices_->push_back(PositionLinesNotice(converter_->FirstPositionLine()));
  }

 private:
  // Read and written on several threads; settled in order between.
  void Work(const std::vector<std::string_view>& parts, std::string& out) {
    if (parts.size() == 1) {
      converter_->Convert(parts.front(), /*last=*/false, out);
      return;
    }
    if (reads_.size() < parts.size()) reads_.resize(parts.size());
    if (results_.size() < parts.size()) results_.resize(parts.size());
    RunJobs(parts.size(), [&](std::size_t k) {
      ModeConverter::ReadLines read = std::move(reads_[k]);
      ModeConverter::Read(parts[k], /*last=*/false, read);
      reads_[k] = std::move(read);
    });
    for (std::size_t k = 0; k < parts.size(); ++k) converter_->Settle(reads_[k]);
    RunJobs(parts.size(), [&](std::size_t k) {
      std::string result = TakeCleared(results_[k]);
      converter_->Write(parts[k], reads_[k], result);
      results_[k] = std::move(result);
    });
    AppendAll(results_, parts.size(), out);
  }

  LineMode target_;
  std::vector<std::string>* notices_;
  std::optional<ModeConverter> converter_;
  std::string waiting_;
  WholeLines<LineBreak::CrLf> lines_;
  Batches<LineBreak::CrLf> batches_;
  std::vector<ModeConverter::ReadLines> reads_;
  std::vector<std::string> results_;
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

std::unique_ptr<TextStage> ScalingStage(double divisor, StageSharing sharing) {
  return std::make_unique<Scaling>(divisor, sharing);
}

std::unique_ptr<TextStage> SumCheckStage(StageSharing sharing) { return std::make_unique<SumCheck>(sharing); }

std::unique_ptr<TextStage> ModeConversionStage(LineMode target, std::optional<LineMode> firstMode,
                                               std::vector<std::string>* notices, StageSharing sharing) {
  return std::make_unique<ModeConversionStageImpl>(target, firstMode, notices, sharing);
}

std::unique_ptr<FirstModeFinder> FirstModeFinderStage() { return std::make_unique<ModeFinding>(); }

}  // namespace stankopis::core
