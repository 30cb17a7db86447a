#pragma once
// The tool operations that turn the source pane's text into a result, in one
// list that both the window and the batch tool are built from.
//
//   id             caption          batch name  inputs
//   RemoveZeros    "Убираем нули"   zeros       in comments too
//   Renumber       "Нумерация"      renumber    -
//   RemovePlus     "Убираем +"      plus        in comments too
//   InsertSpaces   "Пробелы"        spaces      in comments too
//   SearchReplace  "Поиск и замена" replace     search text, replacement text
//   InsertLines    "Вставка"        insert      ticked lines, before text, after text
//   Scale          "1/100"          scale       divisor text, in comments too
//   SumCheck       "Сумма"          sum         - (fills a block table and sums)
//   ToIncremental  "В приращения (G91)"  incremental  rewrite what cannot be kept
//   ToAbsolute     "В абсолютные (G90)"  absolute     rewrite what cannot be kept
//
// The viewer ("Визуально") draws the block table the sum check fills; it is a
// window of its own, not a text operation, and is not listed here.
//
// An entry is the only place an operation is declared. Built from kOperations
// are: the window's "Операции" menu and the captions and pictures of its
// buttons, the batch tool's operations, options and --help, the fuzz target,
// and the batch tool's streamed runs (each entry's stage).
//
// Adding an operation touches five files, seven with inputs (tests ask for
// the row of 4 and the paragraph of 5):
//   1. core/operations/<operation>.cpp: its stage (text_stages.h), fed the
//      source in pieces of any size, and the factory that makes it;
//   2. this header: its id, its factory's declaration and its entry (the
//      stage factory, how the strip moves, its picture, RunStage<id> as run);
//   3. tests/core/test_<operation>.cpp: its cases, whole and in pieces;
//   4. tests/core/test_operation_catalogue.cpp: the entry's row in its table;
//   5. packaging/man/stankopis-cli.1: its paragraph under ОПЕРАЦИИ, which the
//      packaging test asks of every command --help lists;
//   6-7. with inputs, a panel in ui/ that asks for them and calls
//      RunOperation, and the line of MainWindow's constructor that puts it
//      in operationAreas_.
// The operation then has its entry in the "Операции" menu; a button of its
// own is a row of the window's button table, and an input of a kind no
// operation has had yet a bit of InputKind here and an option in
// cli/cli_operations.cpp.
//
// Every entry runs whole in the window (RunOperation: for most the stage over
// one piece) and streamed in the batch tool (the stage over pieces of the
// input), the same bytes either way.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/moves/program_moves.h"
#include "core/operations/number_stages.h"
#include "core/operations/progress_observer.h"
#include "core/operations/scaling.h"
#include "core/operations/text_stages.h"
#include "core/text/code_page.h"
#include "core/text/program_words.h"

namespace stankopis::core {

struct ScanSums;

enum class OperationId {
  RemoveZeros,
  Renumber,
  RemovePlus,
  InsertSpaces,
  SearchReplace,
  InsertLines,
  Scale,
  SumCheck,
  ToIncremental,
  ToAbsolute
};

// What an operation reads besides the source text; one bit each.
using InputSet = unsigned;
enum InputKind : InputSet {
  kNoInputs = 0,
  kSearchText = 1u << 0,       // batch tool: --find
  kReplacementText = 1u << 1,  // --with
  kBeforeText = 1u << 2,       // --before, the "ДО" box
  kAfterText = 1u << 3,        // --after, the "ПОСЛЕ" box
  kTickedLines = 1u << 4,      // --tick
  kDivisorText = 1u << 5,      // --divisor, the "Делитель" box
  kInComments = 1u << 6,       // --in-comments, the menu's "Изменять и комментарии"
  kForce = 1u << 7,            // --force, the answer "Всё равно переписать" to a refusal
};

// The lines ticked for insertion, as 0-based numbers of the lines of the
// source as SplitInsertionLines cuts it; numbers beyond the last line tick
// nothing, so one list fits a source of any length.
class TickedLines {
 public:
  TickedLines() = default;
  // One flag a line, as the panel's list holds them.
  TickedLines(std::initializer_list<bool> flags) { TickFlagged(flags.begin(), flags.end()); }
  TickedLines(const std::vector<bool>& flags) { TickFlagged(flags.begin(), flags.end()); }
  void Tick(std::size_t line) { lines_.push_back(line); }
  // In the order ticked, perhaps more than once.
  const std::vector<std::size_t>& Lines() const { return lines_; }

 private:
  template <class Flag>
  void TickFlagged(Flag first, Flag last) {
    for (std::size_t line = 0; first != last; ++first, ++line)
      if (*first) lines_.push_back(line);
  }
  std::vector<std::size_t> lines_;
};

// The values of the inputs; texts are Windows-1251 bytes.
struct OperationInputs {
  std::string searchText;       // found without regard to case
  std::string replacementText;  // as typed: the run upper-cases it
  std::string beforeText;
  std::string afterText;
  TickedLines ticked;
  // The source already cut for the insertion panel; when null the run cuts it.
  const std::vector<std::string>* insertionLines = nullptr;
  // The divisor box's text; an empty text or zero divides by 100.
  std::string divisorText;
  // Whether the text inside comments is rewritten as well.
  InComments inComments = InComments::Leave;
  // How the user's control reads the program (the current machine profile).
  ControlDialect dialect;
  // A conversion rewrites line by line even where it cannot keep the meaning.
  bool force = false;
};

// What a run may touch besides its result.
struct OperationContext {
  ProgressObserver* progress = nullptr;
  // Filled by the sum check, when given.
  ScanSums* sums = nullptr;
};

struct OperationResult {
  enum class Effect { ReplaceResult, AppendToResult, NoResult };
  Effect effect = Effect::NoResult;
  std::string text;  // the result pane's new text, or what is appended to it
  // NoResult: why, in Russian; empty where the window says nothing.
  std::string reason;
  // The sum check's report (SumReportLines), which the window shows in a
  // message box and the batch tool writes before the listing.
  std::vector<std::string> reportLines;
  // Something the user should know about a result that was made, UTF-8: the
  // window shows it in a message, the batch tool on stderr.
  std::string notice;
};

// Why the inputs cannot work; an empty message when they can.
struct InputProblem {
  std::string message;          // Russian
  InputSet inputs = kNoInputs;  // the inputs at fault
  explicit operator bool() const { return !message.empty(); }
};

// What a stage is made from: the inputs, and for a mode conversion where it
// says what it found and how it reads the moves of its source.
struct StageSetup {
  const OperationInputs& inputs;
  // Where a conversion's notice goes at the end; may be null.
  std::vector<std::string>* notices = nullptr;
  // Where a conversion says why it refuses its source; may be null, when
  // the refusal is a notice.
  std::string* refusal = nullptr;
  // Where the sum check leaves its sums at the end; may be null.
  ScanSums* sums = nullptr;
};
using StageFactory = std::unique_ptr<TextStage> (*)(const StageSetup& setup);

inline ConversionSetup ConversionOf(const StageSetup& setup) {
  return {setup.inputs.dialect, setup.inputs.force, setup.notices, setup.refusal};
}

// How the progress strip moves over a run of the whole text. Walks process no
// window events, so only where a walk leaves the strip is ever seen.
enum class StripMove {
  Still,           // not at all
  Bytes,           // a walk over the source's bytes, finished without redraw
  BytesRedrawn,    // the same, finished with a redraw
  BytesThenLines,  // a walk over the bytes as they are cut into lines, then one over the lines;
                   // only the second where the window has cut them (insertionLines)
  OwnWalk,         // the entry's run reports as it walks
};

// The picture of an operation's button, drawn by the window; None: the
// operation has no button, only its entry in the "Операции" menu.
enum class ButtonPicture {
  None,
  ZeroStruckOut,
  Numbering,
  PlusStruckOut,
  WordsPushedApart,
  Sigma,
  ToolPath,  // the viewer's, which is no operation
  LinesInserted,
  Magnifier,
  Fraction,
};

using RunFunction = OperationResult (*)(std::string_view source, const OperationInputs& inputs,
                                        const OperationContext& context);

struct OperationEntry {
  OperationId id;
  std::string_view caption;   // UTF-8, as the window's button shows it
  std::string_view toolName;  // the batch tool's operation name
  std::string_view help;      // UTF-8, one line
  InputSet inputs;
  StageFactory stage;  // the operation itself
  StripMove strip;
  ButtonPicture picture;
  // The whole-text run: RunStage<id> (the stage over one piece, the strip
  // moved as strip says) but where the window's result is more than the
  // stage's bytes.
  RunFunction run;
  InputProblem (*check)(const OperationInputs& inputs);  // null: any inputs work
};

// The stages of the operations, each in its own file (zero_removal.cpp, ...).
// The kernel zero removal keeps its bytes with: the fastest the processor
// has (SSSE3 shuffles where it has them), or the SSE2 stores every x86-64
// processor runs, for a test to reach them on any processor.
enum class ZeroKernel { Fastest, Sse2 };
std::unique_ptr<TextStage> ZeroRemovalStage(InComments inComments = InComments::Leave,
                                            ZeroKernel kernel = ZeroKernel::Fastest);
std::unique_ptr<TextStage> RenumberingStage();
std::unique_ptr<TextStage> PlusRemovalStage(InComments inComments = InComments::Leave);
std::unique_ptr<TextStage> SpaceInsertionStage(InComments inComments = InComments::Leave);
// The replacement is put as given; an empty search text finds nothing.
std::unique_ptr<TextStage> ReplacementStage(std::string_view search, std::string_view replacement);
// ticked holds 0-based line numbers in any order; those beyond the last line tick nothing.
std::unique_ptr<TextStage> LineInsertionStage(std::vector<std::size_t> ticked, std::string_view before,
                                              std::string_view after);

template <OperationId kId>
OperationResult RunStage(std::string_view source, const OperationInputs& inputs,
                         const OperationContext& context);
// RunStage but that an empty text leaves the result pane as it was, without a word.
OperationResult RunRenumbering(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunScaling(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunSumCheck(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunToIncremental(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunToAbsolute(std::string_view, const OperationInputs&, const OperationContext&);
InputProblem CheckSearchReplace(const OperationInputs&);
InputProblem CheckLineInsertion(const OperationInputs&);

inline constexpr OperationEntry kOperations[] = {
    {OperationId::RemoveZeros, "Убираем нули", "zeros", "убрать лишние/незначащие нули («Убираем нули»)",
     kInComments, [](const StageSetup& setup) { return ZeroRemovalStage(setup.inputs.inComments); },
     StripMove::BytesRedrawn, ButtonPicture::ZeroStruckOut, RunStage<OperationId::RemoveZeros>, nullptr},
    {OperationId::Renumber, "Нумерация", "renumber",
     "сформировать новую нумерацию кадров N1, N2, ... («Нумерация»)", kNoInputs,
     [](const StageSetup&) { return RenumberingStage(); }, StripMove::Bytes, ButtonPicture::Numbering,
     RunRenumbering, nullptr},
    {OperationId::RemovePlus, "Убираем +", "plus", "очистить от плюсов («Убираем +»)", kInComments,
     [](const StageSetup& setup) { return PlusRemovalStage(setup.inputs.inComments); }, StripMove::Still,
     ButtonPicture::PlusStruckOut, RunStage<OperationId::RemovePlus>, nullptr},
    {OperationId::InsertSpaces, "Пробелы", "spaces", "вставить пробелы перед адресами («Пробелы»)",
     kInComments, [](const StageSetup& setup) { return SpaceInsertionStage(setup.inputs.inComments); },
     StripMove::Bytes, ButtonPicture::WordsPushedApart, RunStage<OperationId::InsertSpaces>, nullptr},
    // The window's search button shows only a picture; this is the name its
    // tool tip and the help give it.
    {OperationId::SearchReplace, "Поиск и замена", "replace",
     "заменить текст везде, без учёта регистра; замена пишется заглавными (кнопка «Поиск и замена»)",
     kSearchText | kReplacementText,
     [](const StageSetup& setup) {
       return ReplacementStage(setup.inputs.searchText, UpperCase1251(setup.inputs.replacementText));
     },
     StripMove::Still, ButtonPicture::Magnifier, RunStage<OperationId::SearchReplace>, CheckSearchReplace},
    {OperationId::InsertLines, "Вставка", "insert",
     "вставить строки до и после отмеченных кадров («Вставка»)", kTickedLines | kBeforeText | kAfterText,
     [](const StageSetup& setup) {
       return LineInsertionStage(setup.inputs.ticked.Lines(), setup.inputs.beforeText,
                                 setup.inputs.afterText);
     },
     StripMove::BytesThenLines, ButtonPicture::LinesInserted, RunStage<OperationId::InsertLines>,
     CheckLineInsertion},
    {OperationId::Scale, "1/100", "scale",
     "разделить значения X, Y, Z, I, J, K и R (или адресов профиля) на делитель («1/100»)",
     kDivisorText | kInComments,
     // DivisorValue reads an empty text as 0, which the division takes as 100.
     [](const StageSetup& setup) {
       return ScalingStage(DivisorValue(setup.inputs.divisorText), setup.inputs.inComments, {},
                           setup.inputs.dialect.scaledLetters, setup.notices);
     },
     StripMove::OwnWalk, ButtonPicture::Fraction, RunScaling, nullptr},
    {OperationId::SumCheck, "Сумма", "sum", "суммы и количество X, Y, Z и приращения каждого кадра («Сумма»)",
     kNoInputs, [](const StageSetup& setup) { return SumCheckStage({}, setup.sums); }, StripMove::OwnWalk,
     ButtonPicture::Sigma, RunSumCheck, nullptr},
    {OperationId::ToIncremental, "В приращения (G91)", "incremental",
     "переписать абсолютные координаты X, Y, Z (G90) в приращения (G91)", kForce,
     [](const StageSetup& setup) { return ModeConversionStage(LineMode::Incremental, ConversionOf(setup)); },
     StripMove::OwnWalk, ButtonPicture::None, RunToIncremental, nullptr},
    {OperationId::ToAbsolute, "В абсолютные (G90)", "absolute",
     "переписать приращения X, Y, Z (G91) в абсолютные координаты (G90)", kForce,
     [](const StageSetup& setup) { return ModeConversionStage(LineMode::Absolute, ConversionOf(setup)); },
     StripMove::OwnWalk, ButtonPicture::None, RunToAbsolute, nullptr},
};

const OperationEntry& Operation(OperationId id);
// Whether the operation's stage reads the lines as it goes and needs the
// first mode of its source (the mode conversions).
bool ConvertsModes(const OperationEntry& entry);

// The entry's check, then its run; a failed check is NoResult with the
// check's message as reason.
OperationResult RunOperation(OperationId id, std::string_view source, const OperationInputs& inputs,
                             const OperationContext& context = {});

// The entry's stage over the whole source as one piece, the strip moved as
// the entry says.
OperationResult RunStageOf(const OperationEntry& entry, std::string_view source,
                           const OperationInputs& inputs, const OperationContext& context);

template <OperationId kId>
OperationResult RunStage(std::string_view source, const OperationInputs& inputs,
                         const OperationContext& context) {
  return RunStageOf(Operation(kId), source, inputs, context);
}

// The stage of an operation that takes no inputs but the comments' flag and
// whose stage gives its whole result (zeros, renumbering, plus signs,
// spaces), or null.
std::unique_ptr<TextStage> LineByLineStage(OperationId id, InComments inComments = InComments::Leave);
// Such an operation's result on a source that is not empty, given to take a
// piece at a time and never held whole; it is the result RunOperation gives,
// and progress ends as that run's does.
void RunInPieces(OperationId id, std::string_view source, const std::function<void(std::string_view)>& take,
                 ProgressObserver* progress = nullptr, InComments inComments = InComments::Leave);

// Lines joined by separator: a lone CR for a message box, CR LF for a file.
std::string JoinLines(std::span<const std::string> lines, std::string_view separator);

}  // namespace stankopis::core
