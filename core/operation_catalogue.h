#pragma once
// The tool operations that turn the source pane's text into a result, in one
// list that both the window and the batch tool are built from.
//
//   id             caption          batch name  inputs
//   RemoveZeros    "Убираем нули"   zeros       -
//   Renumber       "Нумерация"      renumber    -
//   RemovePlus     "Убираем +"      plus        -
//   InsertSpaces   "Пробелы"        spaces      -
//   SearchReplace  "Поиск и замена" replace     search text, replacement text
//   InsertLines    "Вставка"        insert      ticked lines, before text, after text
//   Scale          "1/100"          scale       divisor text
//   SumCheck       "Сумма"          sum         - (fills a block table and sums)
//   ToIncremental  "В приращения (G91)"  incremental  -
//   ToAbsolute     "В абсолютные (G90)"  absolute     -
//
// The viewer ("Визуально") draws the block table the sum check fills; it is a
// window of its own, not a text operation, and is not listed here.
//
// Adding an operation: an id, an entry in kOperations, its core function
// wrapped as a run in operation_catalogue.cpp and, if it has inputs, a panel.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress_observer.h"
#include "core/text_stages.h"

namespace stankopis::core {

struct BlockTable;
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
};

// The values of the inputs; texts are Windows-1251 bytes.
struct OperationInputs {
  std::string searchText;       // found without regard to case
  std::string replacementText;  // as typed: the run upper-cases it
  std::string beforeText;
  std::string afterText;
  // One flag per line of the source as SplitInsertionLines cuts it; lines
  // beyond the list are unticked.
  std::vector<bool> ticked;
  // The source already cut for the insertion panel; when null the run cuts it.
  const std::vector<std::string>* insertionLines = nullptr;
  // The divisor box's text; an empty text or zero divides by 100.
  std::string divisorText;
};

// What a run may touch besides its result.
struct OperationContext {
  ProgressObserver* progress = nullptr;
  // Filled by the sum check; it uses a throwaway pair where these are null.
  BlockTable* table = nullptr;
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

struct OperationEntry {
  OperationId id;
  std::string_view caption;   // UTF-8, as the window's button shows it
  std::string_view toolName;  // the batch tool's operation name
  std::string_view help;      // UTF-8, one line
  InputSet inputs;
  OperationResult (*run)(std::string_view source, const OperationInputs& inputs,
                         const OperationContext& context);
  InputProblem (*check)(const OperationInputs& inputs);  // null: any inputs work
};

OperationResult RunZeroRemoval(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunRenumbering(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunPlusRemoval(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunSpaceInsertion(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunSearchReplace(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunLineInsertion(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunScaling(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunSumCheck(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunToIncremental(std::string_view, const OperationInputs&, const OperationContext&);
OperationResult RunToAbsolute(std::string_view, const OperationInputs&, const OperationContext&);
InputProblem CheckSearchReplace(const OperationInputs&);
InputProblem CheckLineInsertion(const OperationInputs&);

inline constexpr OperationEntry kOperations[] = {
    {OperationId::RemoveZeros, "Убираем нули", "zeros", "убрать лишние/незначащие нули («Убираем нули»)",
     kNoInputs, RunZeroRemoval, nullptr},
    {OperationId::Renumber, "Нумерация", "renumber",
     "сформировать новую нумерацию кадров N1, N2, ... («Нумерация»)", kNoInputs, RunRenumbering, nullptr},
    {OperationId::RemovePlus, "Убираем +", "plus", "очистить от плюсов («Убираем +»)", kNoInputs,
     RunPlusRemoval, nullptr},
    {OperationId::InsertSpaces, "Пробелы", "spaces", "вставить пробелы перед адресами («Пробелы»)", kNoInputs,
     RunSpaceInsertion, nullptr},
    // The window's search button shows only a picture; this is the name its
    // tool tip and the help give it.
    {OperationId::SearchReplace, "Поиск и замена", "replace",
     "заменить текст везде, без учёта регистра; замена пишется заглавными (кнопка «Поиск и замена»)",
     kSearchText | kReplacementText, RunSearchReplace, CheckSearchReplace},
    {OperationId::InsertLines, "Вставка", "insert",
     "вставить строки до и после отмеченных кадров («Вставка»)", kTickedLines | kBeforeText | kAfterText,
     RunLineInsertion, CheckLineInsertion},
    {OperationId::Scale, "1/100", "scale", "разделить значения X, Y, Z, I и J на делитель («1/100»)",
     kDivisorText, RunScaling, nullptr},
    {OperationId::SumCheck, "Сумма", "sum", "суммы и количество X, Y, Z и приращения каждого кадра («Сумма»)",
     kNoInputs, RunSumCheck, nullptr},
    {OperationId::ToIncremental, "В приращения (G91)", "incremental",
     "переписать абсолютные координаты X, Y, Z (G90) в приращения (G91)", kNoInputs, RunToIncremental,
     nullptr},
    {OperationId::ToAbsolute, "В абсолютные (G90)", "absolute",
     "переписать приращения X, Y, Z (G91) в абсолютные координаты (G90)", kNoInputs, RunToAbsolute, nullptr},
};

const OperationEntry& Operation(OperationId id);
// Null when no operation has that batch-tool name.
const OperationEntry* FindOperationByToolName(std::string_view toolName);

// The entry's check, then its run; a failed check is NoResult with the
// check's message as reason.
OperationResult RunOperation(OperationId id, std::string_view source, const OperationInputs& inputs,
                             const OperationContext& context = {});

// The stage of an operation that takes no inputs and works line by line
// (zeros, renumbering, plus signs, spaces), or null.
std::unique_ptr<TextStage> LineByLineStage(OperationId id);
// Such an operation's result on a source that is not empty, given to take a
// piece at a time and never held whole; it is the result RunOperation gives,
// and progress ends as that run's does.
void RunInPieces(OperationId id, std::string_view source, const std::function<void(std::string_view)>& take,
                 ProgressObserver* progress = nullptr);

// Lines joined by separator: a lone CR for a message box, CR LF for a file.
std::string JoinLines(std::span<const std::string> lines, std::string_view separator);

}  // namespace stankopis::core
