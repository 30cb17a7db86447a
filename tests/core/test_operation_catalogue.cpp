/*
 * Checks the table of operations and the ways to run them: on a whole text through RunOperation,
 * or piece by piece through a stage. The first tests fix the entries, the input checks and the
 * results of single operations on small texts. The later ones feed a source in pieces and demand
 * the same text as the whole run, so state that a stage carries across a cut is tested too. Source
 * and result texts are Windows-1251 bytes, while captions and check messages are literals of this
 * source file.
 */
#include "core/operations/operation_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "progress_recorder.h"

namespace stankopis::core {
namespace {

using Effect = OperationResult::Effect;

// A new or moved operation must be entered here as well, since entries are compared by position.
// The inputs column is a set of flags naming the fields an operation uses.
TEST(OperationCatalogue, EveryEntryWithItsCaptionNameAndInputs) {
  const struct {
    OperationId id;
    std::string_view caption, toolName;
    InputSet inputs;
    bool checked;
  } expected[] = {
      {OperationId::RemoveZeros, "Убираем нули", "zeros", kInComments, false},
      {OperationId::Renumber, "Нумерация", "renumber", kNoInputs, false},
      {OperationId::RemovePlus, "Убираем +", "plus", kInComments, false},
      {OperationId::InsertSpaces, "Пробелы", "spaces", kInComments, false},
      {OperationId::SearchReplace, "Поиск и замена", "replace", kSearchText | kReplacementText, true},
      {OperationId::InsertLines, "Вставка", "insert", kTickedLines | kBeforeText | kAfterText, true},
      {OperationId::Scale, "1/100", "scale", kDivisorText | kInComments, false},
      {OperationId::SumCheck, "Сумма", "sum", kNoInputs, false},
      {OperationId::ToIncremental, "В приращения (G91)", "incremental", kForce, false},
      {OperationId::ToAbsolute, "В абсолютные (G90)", "absolute", kForce, false},
  };
  // ASSERT, because the loop indexes both tables with the same i and would run past the shorter
  // one.
  ASSERT_EQ(std::size(kOperations), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const OperationEntry& entry = kOperations[i];
    SCOPED_TRACE(std::string(e.toolName));
    EXPECT_EQ(entry.id, e.id);
    EXPECT_EQ(entry.caption, e.caption);
    EXPECT_EQ(entry.toolName, e.toolName);
    EXPECT_EQ(entry.inputs, e.inputs);
    EXPECT_EQ(entry.check != nullptr, e.checked);
    EXPECT_NE(entry.run, nullptr);
    EXPECT_FALSE(entry.help.empty());
    EXPECT_EQ(entry.help.find('\n'), std::string_view::npos);
    // Addresses are compared: Operation must return the table's own entry, not a copy of it.
    EXPECT_EQ(&Operation(e.id), &entry);
  }
}

TEST(OperationCatalogue, EmptySourceGivesWhatTheWindowShows) {
  // Search and insertion texts are filled in so that the checks of those two operations pass.
  // Otherwise they would give NoResult with a reason, and the empty source would not be tested.
  OperationInputs inputs;
  inputs.searchText = "X";
  inputs.beforeText = "M00";
  const struct {
    OperationId id;
    Effect effect;
  } cases[] = {
      {OperationId::RemoveZeros, Effect::ReplaceResult},   {OperationId::Renumber, Effect::NoResult},
      {OperationId::RemovePlus, Effect::ReplaceResult},    {OperationId::InsertSpaces, Effect::ReplaceResult},
      {OperationId::SearchReplace, Effect::ReplaceResult}, {OperationId::InsertLines, Effect::ReplaceResult},
      {OperationId::Scale, Effect::ReplaceResult},         {OperationId::SumCheck, Effect::AppendToResult},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Operation(c.id).toolName));
    const OperationResult result = RunOperation(c.id, "", inputs);
    EXPECT_EQ(result.effect, c.effect);
    EXPECT_EQ(result.text, "");
    // Renumbering an empty text leaves the result pane alone without a word.
    EXPECT_EQ(result.reason, "");
  }
}

// The search ignores case, so "x" finds both X and x. The replacement is raised to capitals first,
// including the Cyrillic letter: byte B8 becomes A8 in Windows-1251.
TEST(OperationCatalogue, ReplacementIsUpperCasedByTheCodePage) {
  OperationInputs inputs;
  inputs.searchText = "x";
  inputs.replacementText = "y\xB8";  // "yё"
  const OperationResult result = RunOperation(OperationId::SearchReplace, "G1 X1 x2", inputs);
  EXPECT_EQ(result.effect, Effect::ReplaceResult);
  // The literal is split because a hex escape takes each hex digit that follows: "\xA81" would be
  // read as one escape.
  EXPECT_EQ(result.text,
            "G1 Y\xA8"
            "1 Y\xA8"
            "2");
}

// A check returns a message together with the fields at fault, and its result converts to true
// when there is a problem. Callers can use it before running, and RunOperation applies it as well.
TEST(OperationCatalogue, ChecksRefuseInputsThatCannotWork) {
  OperationInputs empty;
  const InputProblem search = CheckSearchReplace(empty);
  EXPECT_EQ(search.message, "пустой текст поиска");
  EXPECT_EQ(search.inputs, kSearchText);
  const InputProblem insertion = CheckLineInsertion(empty);
  EXPECT_EQ(insertion.message, "Необходимо заполнить поля для вставки.");
  EXPECT_EQ(insertion.inputs, kBeforeText | kAfterText);

  // A failed check runs nothing and gives its message as the reason.
  const OperationResult refused = RunOperation(OperationId::InsertLines, "A", empty);
  EXPECT_EQ(refused.effect, Effect::NoResult);
  EXPECT_EQ(refused.reason, "Необходимо заполнить поля для вставки.");
  EXPECT_EQ(RunOperation(OperationId::SearchReplace, "A", empty).reason, "пустой текст поиска");

  // One text of the two is enough; an empty replacement deletes.
  for (const bool before : {true, false}) {
    // Each text is tried alone, as the check fails only when both are empty.
    OperationInputs one;
    (before ? one.beforeText : one.afterText) = "M00";
    EXPECT_FALSE(CheckLineInsertion(one));
  }
  OperationInputs deleting;
  deleting.searchText = "+";
  EXPECT_FALSE(CheckSearchReplace(deleting));
  // "+" is searched for as a plain character, and the empty replacement removes it.
  EXPECT_EQ(RunOperation(OperationId::SearchReplace, "X+1", deleting).text, "X1");
}

// Without insertionLines the source is split at CR LF, and ticked marks lines by index: {false,
// true} picks "N1 X0", and lines past the end of the list count as not ticked. The inserted line
// carries the block number, giving "N1 M00" before it. The CR LF that ended the source is not in
// the result.
TEST(OperationCatalogue, InsertionSplitsTheSourceOrTakesTheWindowsLines) {
  const std::string source = "%\r\nN1 X0\r\nM30\r\n";
  OperationInputs inputs;
  inputs.beforeText = "M00";
  inputs.ticked = {false, true};
  const std::string expected = "%\r\nN1 M00\r\nN1 X0\r\nM30";
  EXPECT_EQ(RunOperation(OperationId::InsertLines, source, inputs).text, expected);

  // The window's lines are used as they are, not the source.
  const std::vector<std::string> lines = {"%", "N1 X0", "M30"};
  // Just a pointer is handed over, so the vector has to live until the run returns.
  inputs.insertionLines = &lines;
  testing::ProgressRecorder walk;
  EXPECT_EQ(RunOperation(OperationId::InsertLines, "ignored", inputs, {&walk}).text, expected);
  // Progress here counts lines, three of them, not bytes.
  EXPECT_EQ(walk.Log(), "Begin 3, At 3, Finish");
}

// A missing or zero divisor means 100 rather than an error, so X150 becomes X1.5 and Y-5 becomes
// Y-0.05. Scaled words keep the zero before the point, which NumberText leaves out.
TEST(OperationCatalogue, EmptyOrZeroDivisorDividesByHundred) {
  const std::string source = "X150 Y-5";
  OperationInputs hundred;
  hundred.divisorText = "100";
  const std::string expected = RunOperation(OperationId::Scale, source, hundred).text;
  EXPECT_EQ(expected, "X1.5 Y-0.05");
  for (const char* text : {"", "0", "0.0"}) {
    OperationInputs inputs;
    inputs.divisorText = text;
    EXPECT_EQ(RunOperation(OperationId::Scale, source, inputs).text, expected) << text;
  }
  OperationInputs ten;
  ten.divisorText = "10";
  EXPECT_EQ(RunOperation(OperationId::Scale, source, ten).text, "X15 Y-0.5");
}

// The last argument carries the progress observer and a ScanSums that the run fills for its
// caller. Each source line gives one line of the listing, with 0 for an axis it does not name.
TEST(OperationCatalogue, SumCheckFillsTheGivenSumsAndReportsLines) {
  ScanSums sums;
  testing::ProgressRecorder walk;
  const OperationResult result = RunOperation(OperationId::SumCheck, "N1 X1.5\r\nN2 Y2", {}, {&walk, &sums});
  EXPECT_EQ(result.effect, Effect::AppendToResult);
  // The listing only: the report is not appended to the pane.
  EXPECT_EQ(result.text, "X 1.5,Y 0,Z 0\r\nX 0,Y 2,Z 0\r\n");
  EXPECT_EQ(sums.countX, 1);
  // Counted in bytes of the source: 7 for the first line, 2 for CR LF and 5 for the second line.
  EXPECT_EQ(walk.Log(), "Begin 14, At 14, Finish");
  // "Сумма " and "Всего " in Windows-1251.
  const std::string total = "\xD1\xF3\xEC\xEC\xE0 ", count = "\xC2\xF1\xE5\xE3\xEE ";
  EXPECT_EQ(result.reportLines, (std::vector<std::string>{total + "X= 1.5", total + "Y= 2", total + "Z= 0",
                                                          count + "X- 1", count + "Y- 1", count + "Z- 0"}));
  // The lines can be built again from the filled sums alone, so a caller holding just the sums
  // gets the same report.
  EXPECT_EQ(result.reportLines, SumReportLines(sums));
}

// The separator goes between lines and not behind the last one. An empty line is kept, which is
// why "a", "", "b" has two separators in a row.
TEST(OperationCatalogue, ReportLinesJoinedByTheGivenSeparator) {
  EXPECT_EQ(JoinLines(std::vector<std::string>{}, "\r\n"), "");
  EXPECT_EQ(JoinLines(std::vector<std::string>{"a"}, "\r\n"), "a");
  EXPECT_EQ(JoinLines(std::vector<std::string>{"a", "", "b"}, "\r\n"), "a\r\n\r\nb");
  ScanSums sums;
  sums.countX = 3;
  const std::vector<std::string> lines = SumReportLines(sums);
  // The window's message box breaks at a lone CR, the batch tool's file at CR LF.
  EXPECT_EQ(SumReport(sums), JoinLines(lines, "\r"));
  EXPECT_EQ(SumReport(sums, "\r\n"), JoinLines(lines, "\r\n"));
}

}  // namespace
}  // namespace stankopis::core

namespace stankopis::core {
namespace {

TEST(OperationCatalogue, LineByLineOperationsInPiecesGiveTheRunsResultAndEnd) {
  // Past a piece's size, with lines and CR LF pairs cut at the pieces' edges.
  std::string large;
  while (large.size() < (std::size_t{3} << 20)) large += "N0010 G01 X+0010.500 (Y-02.0 z+.50\r\ng1x1\r";
  // The length is given because the zero byte would otherwise end the string after "X".
  const std::string texts[] = {"N0010 X+05.0\r\nN20Y1", "+", std::string("X\0+0\r\n", 6), large};
  for (const OperationId id :
       {OperationId::RemoveZeros, OperationId::Renumber, OperationId::RemovePlus, OperationId::InsertSpaces})
    for (const InComments inComments : {InComments::Leave, InComments::Change}) {
      ASSERT_NE(LineByLineStage(id, inComments), nullptr);
      OperationInputs inputs;
      inputs.inComments = inComments;
      for (const std::string& text : texts) {
        testing::ProgressRecorder wholeProgress, piecesProgress;
        const OperationResult whole = RunOperation(id, text, inputs, {&wholeProgress});
        std::string pieces;
        std::size_t takes = 0;
        // Output arrives in the callback in order, and joining the pieces must give the whole
        // run's text.
        RunInPieces(
            id, text,
            [&](std::string_view piece) {
              pieces.append(piece);
              ++takes;
            },
            &piecesProgress, inComments);
        const std::string where = std::string(Operation(id).toolName) + " on " + std::to_string(text.size()) +
                                  (inComments == InComments::Change ? " in comments" : "");
        EXPECT_EQ(whole.effect, OperationResult::Effect::ReplaceResult) << where;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(pieces == whole.text) << where;
        EXPECT_EQ(piecesProgress.Log(), wholeProgress.Log()) << where;
        if (text.size() > (std::size_t{1} << 20)) {
          // More than two deliveries show that a large text is really handed on in parts and not
          // gathered first.
          EXPECT_GT(takes, 2u) << where;
        }
      }
    }
  // LineByLineStage gives null for these, although their table entries have a stage, as the test
  // of all entries below requires. Code that uses it has to test for null.
  for (const OperationId id : {OperationId::SearchReplace, OperationId::Scale, OperationId::SumCheck})
    EXPECT_EQ(LineByLineStage(id), nullptr);
}

}  // namespace
}  // namespace stankopis::core

namespace stankopis::core {
namespace {

// What every entry must hold, so that an added operation is tested here by
// its entry alone: its stage, fed the source in pieces as the batch tool
// feeds it, gives the window's whole-text result, notices included.
TEST(OperationCatalogue, EveryStageInPiecesGivesTheWholeTextRun) {
  std::string source;
  for (int k = 0; k < 40; ++k)
    source +=
        "N00" + std::to_string(k) + " G01 X+0" + std::to_string(k * 7) + ".50 y-2 (x+01.50)\r\n\r\n  g1x1\r";
  // One set of inputs serves the whole table: each operation picks what it needs, and both input
  // checks pass. An added operation with a check of its own needs its fields filled here.
  OperationInputs inputs;
  inputs.searchText = "x";
  inputs.replacementText = "Q";
  inputs.beforeText = "M00";
  inputs.ticked = {false, true, true};
  inputs.divisorText = "10";
  for (const OperationEntry& entry : kOperations)
    for (const InComments inComments : {InComments::Leave, InComments::Change}) {
      inputs.inComments = inComments;
      SCOPED_TRACE(std::string(entry.toolName) + (inComments == InComments::Change ? " in comments" : ""));
      ASSERT_NE(entry.stage, nullptr);
      const OperationResult whole = RunOperation(entry.id, source, inputs);
      if (whole.effect != OperationResult::Effect::ReplaceResult) continue;  // the sum check's report
      // Size 1 cuts at each byte, so CR LF pairs and numbers are split everywhere. The source is
      // under 1800 bytes, so 4096 gives it in a single piece.
      for (const std::size_t size : {1, 3, 64, 4096}) {
        std::vector<std::string> notices;
        // A new stage and an empty notice list for each size keep one walk's state out of the
        // next.
        const auto stage = entry.stage({inputs, &notices});
        EXPECT_TRUE(RunInPieces(*stage, source, size) == whole.text) << "pieces of " << size;
        // Compares whether there was a notice, not its wording.
        EXPECT_EQ(notices.empty(), whole.notice.empty());
      }
    }
}

}  // namespace
}  // namespace stankopis::core
