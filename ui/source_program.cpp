/*
 * Gives operations the pane's program as code page bytes and converts only when it must. A read
 * tries the kept bytes first, then the pane's own text if that is ASCII, and last a conversion,
 * whose result is kept.
 */
#include "ui/source_program.h"

#include <utility>

#include "core/text/code_page.h"
#include "ui/entry_text.h"
#include "ui/program_pane.h"
#include "ui/services.h"

namespace stankopis::ui {

SourceProgram::SourceProgram(Services& services, ProgramPane& pane) : services_(services), pane_(pane) {}

void SourceProgram::Put(std::string bytes) {
  pane_.Set1251(bytes);
  // Comes before the new values are stored, since it would wipe them too.
  Forget();
  if (core::IsAscii(bytes))
    isAscii_ = true;
  else
    bytes_ = std::make_shared<const std::string>(std::move(bytes));
}

void SourceProgram::Forget() {
  bytes_.reset();
  isAscii_.reset();
}

SourceText SourceProgram::Read(const QString& purpose) {
  if (bytes_) return SourceText(bytes_);
  // An ASCII program is read where the pane holds it: no copy at all.
  if (!isAscii_) isAscii_ = core::IsAscii(pane_.Utf8());
  if (*isAscii_) return SourceText(pane_.Utf8());
  core::Conversion1251 conversion = core::Utf8To1251(pane_.Utf8());
  // A failure keeps no bytes, so the next read tries the conversion, and gives its message, again.
  if (!conversion.ok) {
    QString message = ConversionFailureMessage(conversion);
    if (!purpose.isEmpty()) message = purpose + QLatin1Char('\r') + message;
    services_.Message(message, {}, MessageIcon::Warning, MessageButtons::Ok);
    return {};
  }
  bytes_ = std::make_shared<const std::string>(std::move(conversion.bytes));
  return SourceText(bytes_);
}

}  // namespace stankopis::ui
