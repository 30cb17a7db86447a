#pragma once
// A stage takes its source in pieces of any size and gives its result piece
// by piece, the same bytes whatever the cut: every operation is written once
// as a stage (operation_catalogue.h lists them), the whole-text run is the
// stage over one piece, and a batch run holds only a piece of the program at
// a time, however long it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stankopis::core {

class TextStage {
 public:
  virtual ~TextStage() = default;
  // The result of the next piece of the source, appended to out.
  virtual void Feed(std::string_view piece, std::string& out) = 0;
  // What the end of the source settles, appended to out.
  virtual void Finish(std::string& out) = 0;
  // Finish for a stage that may settle much at the end: out, with what the
  // end settles, goes to give a piece at a time rather than whole, and out
  // is left empty. False as soon as give refuses a piece.
  virtual bool FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give);
  // Feed with the result fed on to next, whose result is appended to out;
  // between is room for what passes from one to the other.
  virtual void FeedOn(std::string_view piece, TextStage& next, std::string& between, std::string& out);
};

// A program file's bytes as the source pane's text (ParseProgram's text).
std::unique_ptr<TextStage> ProgramReaderStage();

// Stages one behind the other, each fed what the one before it gives.
class StageChain final : public TextStage {
 public:
  explicit StageChain(std::vector<std::unique_ptr<TextStage>> stages);
  void Feed(std::string_view piece, std::string& out) override;
  void Finish(std::string& out) override;
  bool FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) override;

 private:
  std::vector<std::unique_ptr<TextStage>> stages_;
  std::vector<std::string> between_;  // reused from piece to piece
};

// The source fed in pieces of pieceSize bytes (at least 1) and finished.
std::string RunInPieces(TextStage& stage, std::string_view source, std::size_t pieceSize);

}  // namespace stankopis::core
