#pragma once
// What goes down the serial line and what comes back up it: a program shaped
// for a machine's control block by block, the check of what a profile cannot
// carry, and the filter of received bytes. All linear in the text, and the
// shaped program is made as the port drains, never as a second whole copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"

namespace stankopis::core {

inline constexpr char kNul = 0x00;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kDc1 = 0x11;  // XON
inline constexpr char kDc3 = 0x13;  // XOFF

struct ShapeOptions {
  EndOfBlock endOfBlock = EndOfBlock::CrLf;
  int leader = 0;
  int trailer = 0;
  bool addPercent = true;
  bool upperCase = false;
  bool dropComments = false;
};
ShapeOptions ShapeOf(const MachineProfile& profile);
std::string_view EndOfBlockBytes(EndOfBlock endOfBlock);

// The program's lines (the text's CR LF-ended lines and the one after the
// last CR LF, as a save writes them) from firstLine (from 0) on, each with the
// profile's end of block. A "%" line goes first and last unless the program
// has its own; the restart block, when given, goes right after the opening
// "%". The leader comes before the first block, the trailer after the last.
class SendShaper {
 public:
  SendShaper(std::string_view text, const ShapeOptions& options, std::int64_t firstLine = 0,
             std::string restartBlock = {});

  // The next block's text without its end; line is the program line it
  // comes from, or -1 for an added "%" or the restart block. Lines left out
  // (comments, empty lines) are passed over. False once all is out.
  bool NextBlock(std::string& block, std::int64_t& line);
  // The next block's bytes appended to out, leader, end of block and trailer
  // included; false once all is out.
  bool Next(std::string& out);

  // Program lines from firstLine to the end, and how many of them the
  // blocks handed out so far have passed (lines left out count as passed).
  std::int64_t LinesTotal() const { return linesTotal_; }
  std::int64_t LinesPassed() const { return linesPassed_; }
  // What Next gives in all when no line is left out (no comment removal).
  std::int64_t KeptLineBytes() const;

 private:
  enum class Step { Opening, Restart, Lines, Closing, Done };
  // The shaped text of the line at start; false when it is left out.
  bool ShapeLine(std::size_t start, std::string& block) const;
  bool FirstSentStartsWithPercent() const;
  bool LastSentStartsWithPercent() const;

  std::string_view text_;
  ShapeOptions options_;
  std::string restart_;
  std::string block_;
  Step step_ = Step::Opening;
  std::size_t position_ = 0;  // start of the next program line; npos past the last
  std::size_t start_ = 0;     // where firstLine starts
  std::int64_t firstLine_ = 0;
  bool firstHasPercent_ = false;
  bool openingPercent_ = false, closingPercent_ = false;
  bool restartAfterFirst_ = false;
  bool firstOut_ = true, trailerGiven_ = false;
  std::int64_t linesTotal_ = 0, linesPassed_ = 0, sentLines_ = 0;
};

struct ShapedTotals {
  std::int64_t lines = 0;  // program lines, as LinesTotal
  std::int64_t bytes = 0;  // every byte Next gives
};
ShapedTotals CountShaped(std::string_view text, const ShapeOptions& options, std::int64_t firstLine = 0,
                         const std::string& restartBlock = {});

// A character a control would take for a command or a 7-bit line cannot
// carry, in a block as it would be sent.
struct UncarriedCharacter {
  std::int64_t line = 0;  // program line from 1
  unsigned char byte = 0;
};
struct CarryCheck {
  std::vector<UncarriedCharacter> listed;  // the first ones, at most limit
  std::int64_t count = 0;                  // all of them
};
// Control characters (below 0x20, and 0x7F) anywhere in a block, and with
// seven data bits every byte from 0x80.
CarryCheck CheckCarriable(std::string_view text, const ShapeOptions& options, bool sevenBits,
                          std::int64_t firstLine = 0, std::size_t limit = 20);
// "строка 12: символ 0x13 (DC3)" lines joined by CR LF, and a last line with
// the count of those not listed.
std::string CarryCheckText(const CarryCheck& check);

// What the check before the first byte finds, in UTF-8 with lines joined by
// separator, or empty: the characters the line cannot carry, and for a
// program whose every move runs in increments as the profile's control
// reads it, when its sums are not zero, the sum report.
std::string SendingProblems(std::string_view text, const MachineProfile& profile, std::int64_t firstLine = 0,
                            std::string_view separator = "\r\n");

// Received bytes turned into a program: with seven data bits the parity bit
// is cleared; NULs and DC1 to DC4 are dropped, and line ends before the first
// character; the program ends after its second "%" (kept), or at ETX or EOT.
class ReceiveFilter {
 public:
  explicit ReceiveFilter(bool sevenBits) : sevenBits_(sevenBits) {}
  // Appends what the bytes add to out; bytes after the end are ignored.
  void Feed(std::string_view bytes, std::string& out);
  bool Ended() const { return ended_; }
  bool Started() const { return started_; }
  // A "%" opened the program and its closing one has not come.
  bool Open() const { return opened_ && percents_ == 1 && !ended_; }

 private:
  bool sevenBits_;
  bool started_ = false;
  bool opened_ = false;
  bool ended_ = false;
  int percents_ = 0;
};

}  // namespace stankopis::core
