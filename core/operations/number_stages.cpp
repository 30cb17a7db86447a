#include "core/operations/number_stages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/conversions/coordinate_modes.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/scaling.h"
#include "core/stream/parallel_jobs.h"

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
        parts_(sharing.parts > 0 ? sharing.parts
                                 : JobThreads() * std::max<std::size_t>(sharing.partsPerThread, 1)),
        // Unless told otherwise, a part is worth a thread's while: a small
        // input is worked in one part, on the calling thread.
        partBytes_(sharing.parts > 0
                       ? 1
                       : (std::size_t{64} << 10) / std::max<std::size_t>(sharing.partsPerThread, 1)) {}
  // Work gets each batch and where its parts end; it may swap the batch
  // for a string of its own to keep it.
  template <class Work>
  void Take(std::string_view lines, Work&& work) {
    // A whole text given at once goes a batch at a time too: one batch of
    // it all would be read into words all at once, many times its size.
    while (batch_.size() + lines.size() > 2 * batchBytes_) {
      const std::size_t end =
          BreakAfter(lines, batchBytes_ > batch_.size() ? batchBytes_ - batch_.size() : 1);
      if (end >= lines.size()) break;
      batch_.append(lines.substr(0, end));
      lines.remove_prefix(end);
      Flush(work);
    }
    batch_.append(lines);
    if (batch_.size() >= batchBytes_) Flush(work);
  }
  std::size_t Parts() const { return parts_; }
  template <class Work>
  void Flush(Work&& work) {
    if (batch_.empty()) return;
    Cut(batch_);
    work(batch_, ends_);
    batch_.clear();
  }

 private:
  void Cut(std::string_view text) {
    ends_.clear();
    const std::size_t size = text.size();
    const std::size_t step = std::max(size / parts_, partBytes_);
    std::size_t from = 0;
    while (from < size && ends_.size() + 1 < parts_) {
      const std::size_t end = BreakAfter(text, std::min(size, from + step));
      if (end >= size) break;
      ends_.push_back(end);
      from = end;
    }
    ends_.push_back(size);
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
  std::size_t partBytes_;
  std::string batch_;
  std::vector<std::size_t> ends_;
};

// A batch kept while its parts are worked on, with what each part gives.
template <class Read>
struct Batch {
  std::string text;
  std::vector<std::string_view> parts;
  std::vector<Read> reads;
  std::vector<std::string> results;
  bool full = false;

  // Takes the batch's text, its own going back in exchange.
  void Take(std::string& batch, const std::vector<std::size_t>& ends) {
    text.swap(batch);
    parts.clear();
    for (std::size_t from = 0; const std::size_t end : ends) {
      parts.push_back(std::string_view(text).substr(from, end - from));
      from = end;
    }
    if (reads.size() < parts.size()) reads.resize(parts.size());
    if (results.size() < parts.size()) results.resize(parts.size());
    full = true;
  }
};

// A part's job grows its own containers and puts them back at the end:
// growing them where they stand, side by side, would have the threads write
// to the same cache lines.
template <class T, class Fill>
void FillInPlace(T& slot, Fill&& fill) {
  T taken = std::move(slot);
  fill(taken);
  slot = std::move(taken);
}

// The parts' results appended to out in order.
void AppendAll(const std::vector<std::string>& results, std::size_t count, std::string& out) {
  std::size_t size = out.size();
  for (std::size_t k = 0; k < count; ++k) size += results[k].size();
  out.reserve(size);
  for (std::size_t k = 0; k < count; ++k) out.append(results[k]);
}

// Each stage leaves a batch's jobs to the workers and goes on reading the
// next one; what a round gives is taken when the next round starts, or at
// the end.
class Scaling final : public TextStage {
 public:
  Scaling(double divisor, InComments inComments, StageSharing sharing, std::string_view letters,
          std::vector<std::string>* notices)
      // A zero divisor is taken as 100 by the first run it divides.
      : divisor_(divisor == 0.0 ? 100.0 : divisor),
        inComments_(inComments),
        letters_(letters),
        notices_(notices),
        batches_(sharing) {}
  void Feed(std::string_view piece, std::string& out) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      batches_.Take(lines, [&](std::string& text, const auto& ends) { Work(&text, &ends, out); });
    });
  }
  void Finish(std::string& out) override {
    batches_.Flush([&](std::string& text, const auto& ends) { Work(&text, &ends, out); });
    Work(nullptr, nullptr, out);
    ScaledPart last;
    AppendScaledCoordinates(lines_.Held(), divisor_, out, inComments_, letters_, &last.unscaled);
    Take(last);
    if (notices_ != nullptr && !unscaled_.empty()) notices_->push_back(UnscaledLinesNotice(unscaled_));
  }

 private:
  // What a part's job found besides its result: the lines it could not
  // scale (from 0 in the part) and how many lines it has.
  struct ScaledPart {
    std::vector<std::int64_t> unscaled;
    std::int64_t lines = 0;
  };

  // A part's lines, in order, counted into the program's.
  void Take(const ScaledPart& part) {
    for (const std::int64_t line : part.unscaled) unscaled_.push_back(linesBefore_ + line);
    linesBefore_ += part.lines;
  }
  void Work(std::string* text, const std::vector<std::size_t>* ends, std::string& out) {
    if (scaling_->full) {
      jobs_.Wait();
      AppendAll(scaling_->results, scaling_->parts.size(), out);
      for (std::size_t k = 0; k < scaling_->parts.size(); ++k) Take(scaling_->reads[k]);
      scaling_->full = false;
    }
    if (text == nullptr) return;
    std::swap(scaling_, next_);
    ScaledBatch* const batch = scaling_;
    batch->Take(*text, *ends);
    jobs_.Start(batch->parts.size(), [this, batch](std::size_t k) {
      FillInPlace(batch->reads[k], [&](ScaledPart& part) {
        FillInPlace(batch->results[k], [&](std::string& result) {
          double divisor = divisor_;
          result.clear();
          part.unscaled.clear();
          AppendScaledCoordinates(batch->parts[k], divisor, result, inComments_, letters_, &part.unscaled);
        });
        part.lines = CountLines(batch->parts[k]);
      });
    });
  }
  // The CR LFs of whole lines, 16 bytes at a time: each adds one to a byte
  // counter, and the counters are added up before they can wrap (a count of
  // bits would be a library call without the processor's own instruction).
  static std::int64_t CountLines(std::string_view text) {
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::int64_t lines = 0;
    std::size_t p = 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (p + 16 <= n) {
      __m128i counts = _mm_setzero_si128();
      const std::size_t end = std::min(n, p + 255 * 16);
      for (; p + 16 <= end; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p - 1));
        counts = _mm_sub_epi8(counts, _mm_and_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, cr)));
      }
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      lines += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; p < n; ++p) lines += (data[p] == '\n') & (data[p - 1] == '\r');
    return lines;
  }

  using ScaledBatch = Batch<ScaledPart>;
  double divisor_;
  InComments inComments_;
  ScaledLetters letters_;
  std::vector<std::string>* notices_;
  std::vector<std::int64_t> unscaled_;
  std::int64_t linesBefore_ = 0;
  // A comment runs to its line's CR LF, so the text is cut only there.
  WholeLines<LineBreak::CrLf> lines_;
  Batches<LineBreak::CrLf> batches_;
  std::array<ScaledBatch, 2> batchRoom_;
  ScaledBatch* scaling_ = &batchRoom_[0];
  ScaledBatch* next_ = &batchRoom_[1];
  BackgroundJobs jobs_;
};

// The scan follows the program line by line, each batch in one job, in
// rounds: while a batch is followed, the rows of the one followed before
// are listed and the next one is read into its words, in parts on the
// other threads. A batch worked in one part (a single thread) is not read
// ahead: each line is read and applied at once, its words never leaving
// the cache.
class SumCheck final : public TextStage {
 public:
  SumCheck(StageSharing sharing, ScanSums* sums)
      : batches_(Shared(sharing)), readAhead_(batches_.Parts() > 1), sumsOut_(sums) {}
  void Feed(std::string_view piece, std::string&) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      batches_.Take(lines, [&](std::string& text, const auto& ends) { Work(&text, &ends); });
    });
  }
  void Finish(std::string& out) override {
    End([&](std::string_view part) { return out.append(part), true; });
  }
  // The listing is given in the parts it was listed in, but where a part is
  // small: gathered into one string, it would be copied once more.
  bool FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) override {
    constexpr std::size_t kGiven = std::size_t{1} << 20;
    const auto flush = [&] {
      const bool given = out.empty() || give(out);
      out.clear();
      return given;
    };
    return End([&](std::string_view part) {
             if (part.size() >= kGiven / 8) return flush() && give(part);
             out.append(part);
             return out.size() < kGiven || flush();
           }) &&
           flush();
  }

 private:
  struct PartRead {
    CoordinateScanner::ReadLines lines;
    // The part holds the program's first N: the rows listed before it are no blocks.
    bool dropsEarlier = false;
    // The rows it recorded, for its listing.
    ListingRows rows;
  };
  // A part's listing is its result.
  using ScanBatch = Batch<PartRead>;

  // The follow takes longer than a part's listing or reading: more parts
  // than threads let the others share out the rest of the round.
  static StageSharing Shared(StageSharing sharing) {
    if (JobThreads() > 1) sharing.partsPerThread = 3;
    return sharing;
  }

  // The report, then the listing, handed to take piece by piece; false when
  // take refused one, which ends the giving.
  template <class Take>
  bool End(Take&& take) {
    batches_.Flush([&](std::string& text, const auto& ends) { Work(&text, &ends); });
    while (pending_ || waiting_ != nullptr || followed_ != nullptr || listed_ != nullptr)
      Work(nullptr, nullptr);
    const bool numbered = scanner_.Numbered();
    scanner_.Scan(lines_.Held(), /*last=*/true);
    scanner_.Finish();
    if (sumsOut_ != nullptr) *sumsOut_ = sums_;
    if (!numbered && scanner_.Numbered()) listing_.clear();
    std::string last;
    ListRows(last);
    listing_.push_back(std::move(last));
    std::string report;
    for (const std::string& line : SumReportLines(sums_)) report.append(line).append("\r\n");
    bool given = take(std::string_view(report));
    for (std::string& part : listing_) {
      if (given) given = take(std::string_view(part));
      std::string().swap(part);
    }
    listing_.clear();
    return given;
  }

  // Takes what the round before gave and starts the next: each batch is
  // taken (and read), followed, listed and given its listing, a round each.
  void Work(std::string* text, const std::vector<std::size_t>* ends) {
    if (pending_) {
      jobs_.Wait();
      pending_ = false;
    }
    if (listed_ != nullptr) {
      TakeListing(*listed_);
      listed_->full = false;  // free for a batch to come
    }
    ScanBatch* const list = listed_ = followed_;
    ScanBatch* const follow = followed_ = waiting_;
    ScanBatch* taken = waiting_ = nullptr;
    if (text != nullptr) {
      taken = waiting_ = FreeRoom();
      taken->Take(*text, *ends);
    }
    const std::size_t follows = follow != nullptr ? 1 : 0;
    const std::size_t lists = list != nullptr ? list->parts.size() : 0;
    const std::size_t reads = taken != nullptr && readAhead_ ? taken->parts.size() : 0;
    if (follows + lists + reads == 0) return;
    jobs_.Start(follows + lists + reads, [this, follow, list, taken, follows, lists](std::size_t k) {
      if (k < follows) {
        Follow(*follow);
      } else if (k < follows + lists) {
        k -= follows;
        const ListingRows& rows = list->reads[k].rows;
        FillInPlace(list->results[k], [&](std::string& listing) {
          listing.clear();
          AppendListingLines(listing, rows);
        });
      } else {
        k -= follows + lists;
        FillInPlace(taken->reads[k],
                    [&](PartRead& part) { CoordinateScanner::Read(taken->parts[k], part.lines); });
      }
    });
    pending_ = true;
  }
  ScanBatch* FreeRoom() {
    for (ScanBatch& room : batchRoom_)
      if (!room.full) return &room;
    // A room is taken, followed, listed: the fourth round frees the first.
    __builtin_unreachable();
  }
  // The part's rows leave the scanner for the part, which lists them in the next round.
  void Follow(ScanBatch& batch) {
    for (std::size_t part = 0; part < batch.parts.size(); ++part) {
      PartRead& read = batch.reads[part];
      const bool numbered = scanner_.Numbered();
      if (readAhead_)
        scanner_.Apply(read.lines);
      else
        scanner_.Scan(batch.parts[part], /*last=*/false);
      read.dropsEarlier = !numbered && scanner_.Numbered();
      scanner_.TakeRows(read.rows);
    }
  }
  void TakeListing(ScanBatch& batch) {
    for (std::size_t part = 0; part < batch.parts.size(); ++part) {
      if (batch.reads[part].dropsEarlier) listing_.clear();
      listing_.push_back(std::move(batch.results[part]));
    }
  }
  // The rows applied since they were last taken.
  void ListRows(std::string& out) {
    AppendListingLines(out, scanner_.Rows());
    ListingRows taken;
    scanner_.TakeRows(taken);
  }

  ScanSums sums_;
  CoordinateScanner scanner_{sums_};
  WholeLines<LineBreak::CrLf> lines_;
  Batches<LineBreak::CrLf> batches_;
  std::array<ScanBatch, 3> batchRoom_;
  // Of the round under way: the batch taken, followed, listed.
  ScanBatch* waiting_ = nullptr;
  ScanBatch* followed_ = nullptr;
  ScanBatch* listed_ = nullptr;
  BackgroundJobs jobs_;
  bool pending_ = false;
  const bool readAhead_;
  ScanSums* sumsOut_;
  std::vector<std::string> listing_;  // the listing so far, in parts
};

LineMode ModeOf(DistanceMode mode) {
  return mode == DistanceMode::Absolute ? LineMode::Absolute : LineMode::Incremental;
}

// The first line the reading of moves cannot follow (what the program
// computes or repeats when it runs, a code it does not know): a rewrite of
// the lines after it cannot be shown to mean what they meant.
class FirstUnreadLine final : public MoveSink {
 public:
  void OnMove(const Move&) override {}
  void OnUnread(const UnreadLine& line) override {
    if (found_.line < 0) found_ = line;
  }
  bool TakesMoves() const override { return false; }
  // line is -1 when there is none.
  const UnreadLine& Found() const { return found_; }

 private:
  UnreadLine found_{-1, {}};
};

// The first line that keeps the rewrite from meaning what the source meant,
// the converter's own or one the reading of moves could not follow: a
// refusal, or with force a warning.
void ReportLostLine(const ModeConverter& converter, const FirstUnreadLine& unread,
                    const ConversionSetup& setup) {
  std::int64_t line = converter.LostLine();
  std::string reason = converter.LostReason();
  if (const UnreadLine& found = unread.Found(); found.line >= 0 && (line == 0 || found.line + 1 < line)) {
    line = found.line + 1;
    reason = found.reason;
  }
  if (line == 0) return;
  if (setup.force) {
    if (setup.notices != nullptr)
      setup.notices->push_back(LostLineMessage(line, reason) +
                               ". Программа переписана построчно, как велено: станок может "
                               "выполнить её иначе, чем исходную.");
    return;
  }
  std::string message = LostLineMessage(line, reason);
  if (setup.refusal != nullptr) {
    if (setup.refusal->empty()) *setup.refusal = std::move(message);
  } else if (setup.notices != nullptr) {
    setup.notices->push_back(std::move(message));
  }
}

// A conversion reads a batch's lines, settles them in order, and writes
// them; in each round one job settles the batch read in the round before
// (and reads its moves), while the others write the one settled before that
// and read a new one.
class ModeConversionStageImpl final : public TextStage {
 public:
  ModeConversionStageImpl(LineMode target, const ConversionSetup& setup, StageSharing sharing)
      : setup_(setup),
        converter_(target, ModeOf(setup.dialect.defaultMode)),
        moves_(setup.dialect, unread_),
        batches_(Shared(sharing)) {}
  void Feed(std::string_view piece, std::string& out) override {
    lines_.Feed(piece, [&](std::string_view lines) {
      batches_.Take(lines, [&](std::string& text, const auto& ends) { Work(&text, &ends, out); });
    });
  }
  void Finish(std::string& out) override {
    batches_.Flush([&](std::string& text, const auto& ends) { Work(&text, &ends, out); });
    while (pending_) Work(nullptr, nullptr, out);
    moves_.Feed(lines_.Held());
    moves_.Finish();
    converter_.Convert(lines_.Held(), /*last=*/true, out);
    if (setup_.notices != nullptr && converter_.FirstPositionLine() > 0)
      setup_.notices->push_back(PositionLinesNotice(converter_.FirstPositionLine()));
    ReportLostLine(converter_, unread_, setup_);
  }

 private:
  using ConversionBatch = Batch<ModeConverter::ReadLines>;

  // A round's jobs take unlike times (settling one batch, reading and
  // writing parts of others): more parts than threads leave fewer idle at
  // its end. One thread has none to leave idle, only the parts' overhead;
  // there a batch's words, read a round before they are settled and two
  // before they are written, take some four times its text, and stay in
  // the core's own cache only for batches this small.
  static constexpr std::size_t kOneThreadBatchBytes = std::size_t{1} << 17;
  static StageSharing Shared(StageSharing sharing) {
    if (JobThreads() > 1) {
      sharing.partsPerThread = 3;
    } else {
      sharing.batchBytes = std::min(sharing.batchBytes, kOneThreadBatchBytes);
    }
    return sharing;
  }

  void Work(std::string* text, const std::vector<std::size_t>* ends, std::string& out) {
    std::size_t written = 0;  // results of the room that takes the next batch
    if (pending_) {
      jobs_.Wait();
      pending_ = false;
      if (settled_->full) written = settled_->parts.size();
      settled_->full = false;
      // The written batch's room takes the next one.
      ConversionBatch* const free = settled_;
      settled_ = read_;
      read_ = next_;
      next_ = free;
    }
    next_->full = false;
    if (text != nullptr) next_->Take(*text, *ends);
    ConversionBatch* const read = read_;
    ConversionBatch* const settled = settled_;
    ConversionBatch* const next = next_;
    const std::size_t settle = read->full ? 1 : 0;
    const std::size_t writes = settled->full ? settled->parts.size() : 0;
    const std::size_t reads = next->full ? next->parts.size() : 0;
    if (settle + writes + reads > 0) Start(read, settled, next, settle, writes, reads);
    // Appended while the round goes on: its jobs read the room's new text
    // into reads of their own, and leave the results written before alone.
    AppendAll(next->results, written, out);
  }
  void Start(ConversionBatch* read, ConversionBatch* settled, ConversionBatch* next, std::size_t settle,
             std::size_t writes, std::size_t reads) {
    jobs_.Start(settle + writes + reads, [=, this](std::size_t k) {
      if (k < settle) {
        for (std::size_t part = 0; part < read->parts.size(); ++part)
          converter_.Settle(read->parts[part], read->reads[part]);
        moves_.Feed(read->text);
      } else if (k < settle + writes) {
        k -= settle;
        FillInPlace(settled->results[k], [&](std::string& result) {
          result.clear();
          converter_.Write(settled->parts[k], settled->reads[k], result);
        });
      } else {
        k -= settle + writes;
        FillInPlace(next->reads[k],
                    [&](auto& lines) { ModeConverter::Read(next->parts[k], /*last=*/false, lines); });
      }
    });
    pending_ = true;
  }

  ConversionSetup setup_;
  ModeConverter converter_;
  FirstUnreadLine unread_;
  MoveReader moves_;
  WholeLines<LineBreak::CrLf> lines_;
  Batches<LineBreak::CrLf> batches_;
  std::array<ConversionBatch, 3> batchRoom_;
  ConversionBatch* next_ = &batchRoom_[0];
  ConversionBatch* read_ = &batchRoom_[1];
  ConversionBatch* settled_ = &batchRoom_[2];
  BackgroundJobs jobs_;
  bool pending_ = false;
};

}  // namespace

std::unique_ptr<TextStage> ScalingStage(double divisor, InComments inComments, StageSharing sharing,
                                        std::string_view letters, std::vector<std::string>* notices) {
  return std::make_unique<Scaling>(divisor, inComments, sharing, letters, notices);
}

std::unique_ptr<TextStage> SumCheckStage(StageSharing sharing, ScanSums* sums) {
  return std::make_unique<SumCheck>(sharing, sums);
}

std::unique_ptr<TextStage> ModeConversionStage(LineMode target, const ConversionSetup& setup,
                                               StageSharing sharing) {
  return std::make_unique<ModeConversionStageImpl>(target, setup, sharing);
}

}  // namespace stankopis::core
