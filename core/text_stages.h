#pragma once
// The line-local operations and the reading of a program file as stages that
// take their source in pieces of any size and give, piece by piece, exactly
// the bytes of the whole-text functions: a batch run then holds only a piece
// of the program at a time, however long it is.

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

// Each gives what its whole-text function gives for the concatenated pieces.
std::unique_ptr<TextStage> PlusRemovalStage();     // RemovePlusSigns
std::unique_ptr<TextStage> SpaceInsertionStage();  // InsertSpaces
std::unique_ptr<TextStage> ZeroRemovalStage();     // RemoveZeros
std::unique_ptr<TextStage> RenumberingStage();     // RenumberBlocks
// ReplaceAll; the search text must not be empty.
std::unique_ptr<TextStage> ReplacementStage(std::string_view search, std::string_view replacement);
// InsertLines over SplitInsertionLines; ticked holds 0-based line numbers in
// any order, those beyond the last line tick nothing.
std::unique_ptr<TextStage> LineInsertionStage(std::vector<std::size_t> ticked, std::string_view before,
                                              std::string_view after);
std::unique_ptr<TextStage> ProgramReaderStage();  // ParseProgram(bytes).text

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

namespace testing {
// Whether stages use SSSE3 where the processor has it, as they do unless told
// otherwise: off, tests reach the SSE2 code every x86-64 processor runs.
void UseSsse3(bool use);
}  // namespace testing

}  // namespace stankopis::core
