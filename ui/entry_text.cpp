/*
 * Converts between Qt strings and the Windows-1251 bytes the operations work on, passing through
 * UTF-8 in both directions. When EntryBytes cannot convert a text, it shows the message itself and
 * returns nothing, so a caller can simply stop.
 */
#include "ui/entry_text.h"

#include "core/text/code_page.h"

namespace stankopis::ui {

std::optional<std::string> EntryBytes(Services& services, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  core::Conversion1251 conversion =
      core::Utf8To1251(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (conversion.ok) return std::move(conversion.bytes);
  services.Message(ConversionFailureMessage(conversion), {}, MessageIcon::Warning, MessageButtons::Ok);
  return std::nullopt;
}

QString UnwritableCharacterMessage(char32_t character, std::int64_t line) {
  const QString where = line > 0 ? QStringLiteral(" в строке %1").arg(line) : QString();
  // The code point is padded to at least four hex digits: 0x3A9 reads U+03a9, while 0x1F600 keeps
  // its five.
  return QStringLiteral("Символ «%1» (U+%2)%3 нельзя записать в кодировке Windows-1251.")
      .arg(QString::fromUcs4(&character, 1))
      .arg(static_cast<uint>(character), 4, 16, QLatin1Char('0'))
      .arg(where);
}

QString ConversionFailureMessage(const core::Conversion1251& conversion) {
  // Empty badBytes marks a character with no place in the code page, not broken UTF-8.
  if (conversion.badBytes.empty())
    return UnwritableCharacterMessage(conversion.badCharacter, conversion.badLine);
  const QString where =
      conversion.badLine > 0 ? QStringLiteral(" в строке %1").arg(conversion.badLine) : QString();
  return QStringLiteral("Байты «%1»%2 не являются текстом UTF-8.")
      .arg(QString::fromStdString(core::EscapedUtf8(conversion.badBytes)))
      .arg(where);
}

QString EntryText(std::string_view bytes) { return QString::fromStdString(core::Utf8From1251(bytes)); }

}  // namespace stankopis::ui
