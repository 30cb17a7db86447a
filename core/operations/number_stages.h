#pragma once
// The number operations as stages (see text_stages.h): each gives, fed its
// source in pieces of any size, the bytes of the whole-text operation as the
// batch tool writes it. They work on whole lines, holding only the line a
// piece ends in, but for the sum check, whose report comes before its listing
// and so is given at the end.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/moves/program_moves.h"
#include "core/operations/text_stages.h"
#include "core/text/program_comments.h"
#include "core/text/program_words.h"

namespace stankopis::core {

// How a stage shares its work among threads: whole lines are gathered up to
// about batchBytes, then cut into up to parts parts at line ends (0:
// partsPerThread for each of JobThreads, each of some KiB at least). The
// result is the same for any sharing.
struct StageSharing {
  std::size_t batchBytes = std::size_t{1} << 19;
  std::size_t parts = 0;
  std::size_t partsPerThread = 1;
};

// AppendScaledCoordinates by the divisor DivisorValue gives, of the letters given;
// the lines it could not scale are named in a notice at the end.
std::unique_ptr<TextStage> ScalingStage(double divisor, InComments inComments = InComments::Leave,
                                        StageSharing sharing = {}, std::string_view letters = "XYZIJKR",
                                        std::vector<std::string>* notices = nullptr);

struct ScanSums;

// The sum check's report lines each ended by CR LF, then its listing; its
// sums are left in sums at the end, if given.
std::unique_ptr<TextStage> SumCheckStage(StageSharing sharing = {}, ScanSums* sums = nullptr);

// What a mode conversion is told and where it says what it found.
struct ConversionSetup {
  // How the control reads the program: its mode before any G90/G91.
  ControlDialect dialect;
  // Rewrite even where the meaning cannot be kept, with a warning.
  bool force = false;
  // Where its notices go at the end, if anywhere.
  std::vector<std::string>* notices = nullptr;
  // Where it says why it refuses the source ("Строка N: …", UTF-8); its
  // result is then not to be used. Without it the refusal is a notice.
  std::string* refusal = nullptr;
};

// The conversion to target (ModeConverter) from the dialect's mode, the
// source read alongside as the control reads it (MoveReader): a line whose
// moves the reading cannot follow (parameters, expressions, loops,
// subprogram calls, codes it does not know) or whose meaning the rewrite
// loses makes it refuse the source, by the first such line, unless forced.
// A refusal goes to setup.refusal only when that holds none yet, so that the
// first of a chain's conversions to refuse is the one said.
std::unique_ptr<TextStage> ModeConversionStage(LineMode target, const ConversionSetup& setup,
                                               StageSharing sharing = {});

}  // namespace stankopis::core
