// Each stage, fed its source in pieces of any size, gives the bytes of the
// plain whole-text version in reference/: on real programs and on texts made to cut a line end,
// a search text or a digit run between two pieces.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "cleanup_test_support.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/text_stages.h"
#include "core/text/code_page.h"
#include "reference.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;

struct StagedOperation {
  std::string name;
  std::function<std::unique_ptr<TextStage>()> stage;
  std::function<std::string(std::string_view)> whole;
};

std::string Inserted(std::string_view text, const std::vector<std::size_t>& ticks, std::string_view before,
                     std::string_view after) {
  std::vector<bool> ticked;
  for (const std::size_t line : ticks) {
    if (ticked.size() <= line) ticked.resize(line + 1);
    ticked[line] = true;
  }
  return reference::InsertLines(reference::SplitLines(text), ticked, before, after);
}

std::vector<StagedOperation> Operations(ZeroKernel zeroKernel = ZeroKernel::Fastest) {
  std::vector<StagedOperation> operations = {
      {"renumber", RenumberingStage, [](std::string_view t) { return reference::RenumberBlocks(t); }},
      {"reader", ProgramReaderStage, [](std::string_view t) { return reference::ParseProgram(t).text; }},
  };
  // Comments left alone, and rewritten as well.
  for (const InComments in : {InComments::Leave, InComments::Change}) {
    const std::string how = in == InComments::Leave ? "" : " in comments";
    operations.push_back({"plus" + how, [in] { return PlusRemovalStage(in); },
                          [in](std::string_view t) { return reference::RemovePlusSigns(t, in); }});
    operations.push_back({"spaces" + how, [in] { return SpaceInsertionStage(in); },
                          [in](std::string_view t) { return reference::InsertSpaces(t, in); }});
    operations.push_back({"zeros" + how, [in, zeroKernel] { return ZeroRemovalStage(in, zeroKernel); },
                          [in](std::string_view t) { return reference::RemoveZeros(t, in); }});
  }
  // Case pairs of the code page ("ж" and "Ж"), self-overlapping texts, line ends.
  for (const std::string& search :
       std::vector<std::string>{"x", "aab", "AAAB", "\r\n", "0.0", "\xe6\xc6", std::string("\0+", 2)}) {
    operations.push_back(
        {"replace " + EscapedUtf8(search), [search] { return ReplacementStage(search, "Q\r\n"); },
         [search](std::string_view t) { return reference::ReplaceAll(t, search, "Q\r\n"); }});
  }
  // Ticks given twice and out of order; one far beyond any line; the last
  // tick early, after which the rest passes as it is; none at all.
  const std::vector<std::vector<std::size_t>> tickLists = {{40, 3, 0, 2, 3, 1000000}, {1}, {}};
  for (const auto& ticks : tickLists) {
    for (const auto& [before, after] : {std::pair{"BEFORE", "AFTER"}, {"", "AFTER"}, {"BEFORE", ""}}) {
      operations.push_back({"insert " + std::to_string(ticks.size()) + " ticks " + before + "/" + after,
                            [=] { return LineInsertionStage(ticks, before, after); },
                            [=](std::string_view t) { return Inserted(t, ticks, before, after); }});
    }
  }
  // A batch run without --raw: read, then operations.
  operations.push_back({"chain",
                        [] {
                          std::vector<std::unique_ptr<TextStage>> stages;
                          stages.push_back(ProgramReaderStage());
                          stages.push_back(ZeroRemovalStage());
                          stages.push_back(ReplacementStage("n", "Z"));
                          stages.push_back(RenumberingStage());
                          return std::make_unique<StageChain>(std::move(stages));
                        },
                        [](std::string_view t) {
                          return reference::RenumberBlocks(reference::ReplaceAll(
                              reference::RemoveZeros(reference::ParseProgram(t).text), "n", "Z"));
                        }});
  operations.push_back(
      {"reader and one",
       [] {
         std::vector<std::unique_ptr<TextStage>> stages;
         stages.push_back(ProgramReaderStage());
         stages.push_back(PlusRemovalStage());
         return std::make_unique<StageChain>(std::move(stages));
       },
       [](std::string_view t) { return reference::RemovePlusSigns(reference::ParseProgram(t).text); }});
  return operations;
}

// Only the operations whose name begins with only, when it is given.
void ExpectSameInPieces(const std::string& label, std::string_view source,
                        std::initializer_list<std::size_t> pieceSizes, std::string_view only = {},
                        ZeroKernel zeroKernel = ZeroKernel::Fastest) {
  for (const StagedOperation& operation : Operations(zeroKernel)) {
    if (!operation.name.starts_with(only)) continue;
    const std::string expected = operation.whole(source);
    for (const std::size_t size : pieceSizes) {
      const auto stage = operation.stage();
      const std::string got = RunInPieces(*stage, source, size);
      ASSERT_EQ(got.size(), expected.size()) << operation.name << " on " << label << " in pieces of " << size;
      EXPECT_TRUE(got == expected) << operation.name << " on " << label << " in pieces of " << size;
    }
  }
}

TEST(TextStages, PiecesOfAnySizeGiveTheWholeTextResult) {
  const std::string cases[] = {
      "",
      "\r",
      "\n",
      "\r\n",
      "\r\r\r\n\r\rX\r",
      "N10 X+1.500\r\nN20 Y-02.0\r\n\r\n  n3  \r\nN 4\r",
      "\r\n\r\n  \r\nX1\n\nY2\r\r\r",
      "N0010 G01 X+001.500 Y-0.000 M03 G007 Z000 .000 0.0 00 0 1.0100 .5 M0100 N00 \r\n",
      "aaaabaaaabAAAABaaAAB xXx \xe6\xc6\xe6\xe6 0.00.00.0",
      std::string("A\0+B\0\r\0\n0\0.0\0N\0\r\n\0", 19),
      "X1Y2Z3 abc DEF nN gG mM +++ ++",
      // Comments: closed, open to the line's end, nested openers, a lone CR
      // or LF inside, ";" inside "(" and the other way, a letter behind ")".
      "(MSG,Load tool #1)\r\nG90G00X+01.50(A+B 007.50)Y2\r\n;X+00.10 (c\r\nG1X1 (open\r\nM3",
      "((a+1)b+2) ;(x+3\r\r\n(y\rz\n+4)\nq+5\r\n(;)+6;)\r\n+7(\r\n)",
      "X1.500(0.500)00.50;00.50\r\n(\r",
      "(",
      ";",
      "(\r",
      // Expressions: nested, cut by a comment, open at the line's end, a "]" alone.
      "X[#1+[2+3]]+4 Y[#2+(a+)1]+5\r\nZ[1+2\r\n+6]+7[;+8\r\n+9[1+\r",
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    ExpectSameInPieces("case " + std::to_string(k), cases[k], {1, 2, 3, 5, 16, 17, 33, 1u << 20});
}

TEST(TextStages, RandomBytesOfTheTroublesomeKinds) {
  std::mt19937 random(13);
  const std::string alphabet("0001+.NnXxGMaAB \r\r\n\n\0\xe6\xc6();[]", 28);
  for (int round = 0; round < 20; ++round) {
    std::string text(2000, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ExpectSameInPieces("round " + std::to_string(round), text, {1, 2, 7, 16, 100, 300, 1u << 20});
  }
}

// Zero removal takes long pieces 64 bytes at a time: each kind of run, short
// and longer than a block, starts at every offset in a block and ends at every
// one, and piece ends fall inside runs too. With SSSE3 where the processor has
// it, and without.
class ZeroBlocks : public ::testing::TestWithParam<bool> {
 protected:
  static ZeroKernel Kernel() { return GetParam() ? ZeroKernel::Fastest : ZeroKernel::Sse2; }
};

INSTANTIATE_TEST_SUITE_P(TextStages, ZeroBlocks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ssse3" : "Sse2"; });

TEST_P(ZeroBlocks, RandomBytesOfTheTroublesomeKinds) {
  std::mt19937 random(17);
  const std::string alphabet("0000001.MGX \r\n\0\xe6", 16);
  for (int round = 0; round < 20; ++round) {
    std::string text(3000, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ExpectSameInPieces("round " + std::to_string(round), text, {96, 300, 1u << 20}, "zeros", Kernel());
  }
}

TEST_P(ZeroBlocks, RunsFromEveryOffsetOfABlock) {
  const std::string zeros70(70, '0'), zeros130(130, '0');
  const std::string runs[] = {
      "0",
      "000",
      "7",
      "0007",
      "7000",
      "0700",
      "0000.0000",
      "10203000",
      zeros70,
      zeros70 + "7",
      "7" + zeros70,
      zeros130,
      zeros130 + "7",
      "7" + zeros130 + "7" + zeros70,
  };
  const std::string fronts[] = {".", "X", "M", "G", "N", std::string(1, '\0'), "\xe6", "\r\n"};
  for (const std::string& run : runs) {
    for (const std::string& front : fronts) {
      // Separators of 1 to 5 bytes shift each copy of the run against the blocks.
      std::string text;
      for (int k = 0; k < 70; ++k)
        text.append(std::string(1 + k % 5, k % 2 == 0 ? ' ' : '\xff')).append(front + run);
      ExpectSameInPieces(EscapedUtf8(front + run), text, {96, 97, 161, 1000, 1u << 20}, "zeros", Kernel());
    }
  }
}

// The reader takes lines as the text holds them 64 bytes at a time: one that
// is not (blank at an end, empty, a lone CR or LF, CR CR LF) at every offset
// among them stops it there.
TEST(TextStages, ReaderLinesAsTheyStandAroundOneThatIsNot) {
  std::string lines;
  for (int k = 0; k < 30; ++k) lines += std::string(1 + k * 7 % 60, static_cast<char>('A' + k % 26)) + "\r\n";
  const std::string defects[] = {" ", "\r\n", "\r", "\n", "\r\r\n", " \r\n", "\r\n "};
  for (const std::string& defect : defects) {
    for (std::size_t at = 400; at < 500; ++at) {
      std::string text = lines;
      text.insert(at, defect);
      ExpectSameInPieces(EscapedUtf8(defect) + " at " + std::to_string(at), text, {333, 1u << 20}, "reader");
    }
  }
}

TEST(TextStages, RunsAMillionLongCrossManyPieces) {
  const std::string million(1'000'000, '0');
  const std::string cases[] = {
      "X." + million + "5 Y." + million,
      "X" + million + "7 Y" + million + " Z" + million,
      "N" + std::string(1'000'000, '9') + " X1\r\nN1",
      std::string(1'000'000, '\r') + "N1" + std::string(1'000'000, '\r') + "\nX",
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    ExpectSameInPieces("long run " + std::to_string(k), cases[k], {997, 65536});
}

// One test an operation kind, so that the corpus's work is shared out.
class TextCorpusInPieces : public ::testing::TestWithParam<const char*> {};

TEST_P(TextCorpusInPieces, AsWhole) {
  const auto texts = CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : texts) ExpectSameInPieces(name, text, {61, 4093}, GetParam());
  // And as the files hold them, for the reader.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(STANKOPIS_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ExpectSameInPieces(entry.path().filename().string() + " as bytes", bytes, {1021}, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(TextStages, TextCorpusInPieces,
                         ::testing::Values("plus", "spaces", "zeros", "renumber", "reader", "replace",
                                           "insert"));

}  // namespace
}  // namespace stankopis::core
