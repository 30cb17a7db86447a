#include "ui/entry_text.h"

#include "core/code_page.h"

namespace stankopis::ui {

std::optional<std::string> EntryBytes(Services& services, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  core::Conversion1251 conversion =
      core::Utf8To1251(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (conversion.ok) return std::move(conversion.bytes);
  services.Message(QStringLiteral("Символ «%1» (U+%2) нельзя записать в кодировке Windows-1251.")
                       .arg(QString::fromUcs4(&conversion.badCharacter, 1))
                       .arg(static_cast<uint>(conversion.badCharacter), 4, 16, QLatin1Char('0')),
                   {}, MessageIcon::Warning, MessageButtons::Ok);
  return std::nullopt;
}

QString EntryText(std::string_view bytes) { return QString::fromStdString(core::Utf8From1251(bytes)); }

}  // namespace stankopis::ui
