/*
 * Runs text stages in series: a piece passes through them in order, each result being the next
 * one's input, and the last appends to the caller's string. Ending the source repeats that walk,
 * finishing each stage only after it has taken what the one before settled.
 */
#include "core/operations/text_stages.h"

#include <algorithm>

namespace stankopis::core {

// The buffer count is read from stages_, declared before between_ and so already filled; the
// parameter has been moved from.
StageChain::StageChain(std::vector<std::unique_ptr<TextStage>> stages)
    : stages_(std::move(stages)), between_(stages_.empty() ? 0 : stages_.size() - 1) {}

void TextStage::FeedOn(std::string_view piece, TextStage& next, std::string& between, std::string& out) {
  between.clear();
  Feed(piece, between);
  next.Feed(between, out);
}

void StageChain::Feed(std::string_view piece, std::string& out) {
  std::size_t k = 0;
  if (stages_.size() >= 2) {
    // With three stages the first pair fills between_[1] and the third appends to out, which is
    // never cleared here.
    std::string& into = stages_.size() == 2 ? out : between_[1];
    if (stages_.size() > 2) into.clear();
    stages_[0]->FeedOn(piece, *stages_[1], between_[0], into);
    piece = into;
    k = 2;
  }
  for (; k < stages_.size(); ++k) {
    std::string& into = k + 1 == stages_.size() ? out : between_[k];
    if (k + 1 < stages_.size()) into.clear();
    stages_[k]->Feed(piece, into);
    piece = into;
  }
  if (stages_.empty()) out.append(piece);
}

void StageChain::Finish(std::string& out) {
  // What a stage settles at the end is the last piece of the next one.
  std::string carried;
  for (std::size_t k = 0; k < stages_.size(); ++k) {
    std::string produced;
    // The first stage is fed an empty piece here, so stages must accept one.
    stages_[k]->Feed(carried, produced);
    stages_[k]->Finish(produced);
    carried = std::move(produced);
  }
  // A stage that gives all at the end (the sum check) gives a whole result: not copied again.
  if (out.empty())
    out = std::move(carried);
  else
    out.append(carried);
}

bool TextStage::FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) {
  Finish(out);
  const bool given = give(out);
  out.clear();
  return given;
}

bool StageChain::FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) {
  if (stages_.empty()) return TextStage::FinishGiving(out, give);
  std::string carried;
  for (std::size_t k = 0; k + 1 < stages_.size(); ++k) {
    std::string produced;
    stages_[k]->Feed(carried, produced);
    stages_[k]->Finish(produced);
    carried = std::move(produced);
  }
  // Only the last stage may give piecemeal; earlier results are held whole.
  stages_.back()->Feed(carried, out);
  return stages_.back()->FinishGiving(out, give);
}

std::string RunInPieces(TextStage& stage, std::string_view source, std::size_t pieceSize) {
  std::string out;
  // A size of 0 would never advance; 10 bytes by 4 give pieces of 4, 4 and 2.
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  for (std::size_t at = 0; at < source.size(); at += pieceSize) stage.Feed(source.substr(at, pieceSize), out);
  stage.Finish(out);
  return out;
}

}  // namespace stankopis::core
