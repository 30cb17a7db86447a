/*
 * Builds three batch operations, each pairing a function that changes the text with one that
 * checks its options. The checks return a Russian message, or an empty string when the options are
 * good. The change functions rely on that: Insert takes the value of its tick list outright, so
 * CheckInsert must have passed first. Texts to find or insert arrive as UTF-8 and are converted to
 * Windows-1251 before they meet the program text.
 */
#include "cli/cli_edit_ops.h"

#include <charconv>

#include "cli/cli_divisor.h"
#include "core/code_page.h"
#include "core/line_insertion.h"
#include "core/progress_strip.h"
#include "core/scaling.h"
#include "core/search_replace.h"

namespace stankopis::cli {

namespace {

// Command-line texts are UTF-8; the operations work on Windows-1251 bytes.
std::string Bytes(const OperationArgs& args, std::string_view option) {
  return core::Utf8To1251(args.Value(option)).bytes;
}

// Reports the first option, in the order given, whose value can't be converted: broken UTF-8 is
// shown by its bytes, a valid character missing from Windows-1251 by the character itself.
std::string CheckCodePage(const OperationArgs& args, std::initializer_list<std::string_view> options) {
  for (const std::string_view option : options) {
    const core::Conversion1251 conversion = core::Utf8To1251(args.Value(option));
    if (conversion.ok) continue;
    std::string character;
    if (!conversion.badBytes.empty()) {
      return "значение " + std::string(option) + " не текст UTF-8: неверные байты «" +
             core::EscapedUtf8(conversion.badBytes) + "»";
    } else {
      // Back to UTF-8 for the message.
      const char32_t c = conversion.badCharacter;
      // A character below 0x80 can't get here, since ASCII is part of Windows-1251, so the
      // shortest form is two bytes. For é, U+00E9, the lead byte is 0xC0 | 3 = 0xC3 and the last,
      // added below for every length, is 0x80 | 0x29 = 0xA9.
      if (c < 0x800) {
        character += static_cast<char>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        character += static_cast<char>(0xE0 | (c >> 12));
        character += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      } else {
        character += static_cast<char>(0xF0 | (c >> 18));
        character += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        character += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      character += static_cast<char>(0x80 | (c & 0x3F));
      character = "«" + character + "»";
    }
    return "символ " + character + " в значении " + std::string(option) +
           " нельзя записать в кодировке Windows-1251";
  }
  return {};
}

// "1,5,9": 1-based line numbers; nothing on a malformed list.
std::optional<std::vector<std::size_t>> TickList(std::string_view list) {
  std::vector<std::size_t> lines;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = std::min(list.find(',', begin), list.size());
    std::size_t line = 0;
    const char* first = list.data() + begin;
    const char* last = list.data() + comma;
    const auto [end, error] = std::from_chars(first, last, line);
    // from_chars must use up the whole item: "1,,5", "5x", " 5" and a trailing comma are refused,
    // as are 0 and a number too large for size_t.
    if (first == last || error != std::errc() || end != last || line == 0) return std::nullopt;
    lines.push_back(line);
    if (comma == list.size()) return lines;
    begin = comma + 1;
  }
}

std::optional<std::string> Replace(std::string_view text, const OperationArgs& args) {
  // The replacement is converted first, as UpperCase1251 works on Windows-1251 bytes.
  return core::ReplaceAll(text, Bytes(args, "--find"), core::UpperCase1251(Bytes(args, "--with")));
}

std::string CheckReplace(const OperationArgs& args) {
  // Only --find must have text; an empty --with passes and deletes what is found.
  if (args.Value("--find").empty()) return "пустой текст поиска --find";
  return CheckCodePage(args, {"--find", "--with"});
}

std::optional<std::string> Insert(std::string_view text, const OperationArgs& args) {
  // One strip serves both the split and the insertion, so what SplitInsertionLines leaves in it
  // reaches InsertLines.
  core::ProgressStrip strip;
  const std::vector<std::string> lines = core::SplitInsertionLines(text, strip);
  std::vector<bool> ticked(lines.size());
  // A number beyond the last line ticks nothing, so one list fits files of any length.
  const std::vector<std::size_t> tickList = TickList(args.Value("--tick")).value();
  // Numbers count from 1 and ticked from 0, so 1 sets ticked[0]; TickList has refused 0, which
  // would wrap round here. A number listed twice sets the same flag again.
  for (const std::size_t line : tickList)
    if (line <= lines.size()) ticked[line - 1] = true;
  return core::InsertLines(lines, ticked, Bytes(args, "--before"), Bytes(args, "--after"), strip);
}

std::string CheckInsert(const OperationArgs& args) {
  if (!TickList(args.Value("--tick"))) return "--tick: нужны номера строк от 1 через запятую, например 1,5,9";
  if (args.Value("--before").empty() && args.Value("--after").empty())
    return "Необходимо заполнить поля для вставки.";
  return CheckCodePage(args, {"--before", "--after"});
}

std::optional<std::string> Scale(std::string_view text, const OperationArgs& args) {
  const std::string divisorText =
      core::NormaliseDivisorText(args.Has("--divisor") ? args.Value("--divisor") : std::string_view("100"));
  core::ProgressStrip strip;
  return core::ScaleCoordinates(text, core::DivisorValue(divisorText), strip);
}

std::string CheckScale(const OperationArgs& args) {
  // Without --divisor there is nothing to check, as Scale then uses 100.
  return args.Has("--divisor") ? DivisorUsageError(args.Value("--divisor")) : std::string();
}

}  // namespace

Operation ReplaceOperation() {
  return {"replace",
          "заменить текст везде, без учёта регистра; замена пишется заглавными (кнопка «Поиск и замена»)",
          {{"--find", "ТЕКСТ", "что заменить", true},
           {"--with", "ТЕКСТ", "на что заменить (пустой текст удаляет)", true}},
          Replace,
          CheckReplace};
}

Operation InsertOperation() {
  return {
      "insert",
      "вставить строки до и после отмеченных кадров («Вставка»)",
      {{"--tick", "N,N,...", "номера отмеченных строк от 1; номера за последней строкой не действуют", true},
       {"--before", "ТЕКСТ", "строка перед каждой отмеченной («ДО»)"},
       {"--after", "ТЕКСТ", "строка после каждой отмеченной («ПОСЛЕ»)"}},
      Insert,
      CheckInsert};
}

Operation ScaleOperation() {
  return {
      "scale",
      "разделить значения X, Y, Z, I и J на делитель («1/100»)",
      {{"--divisor", "ЧИСЛО", "делитель, как его примет поле «Делитель» (по умолчанию 100; 0 — это 100)"}},
      Scale,
      CheckScale};
}

}  // namespace stankopis::cli
