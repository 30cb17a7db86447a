#pragma once
// Texts the user types into boxes, as Windows-1251 bytes for the operations.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/code_page.h"
#include "ui/services.h"

namespace stankopis::ui {

// Nothing when the text holds a character the code page cannot hold; the
// user is then told which one.
std::optional<std::string> EntryBytes(Services& services, const QString& text);

QString EntryText(std::string_view bytes);

// Names a character the code page cannot hold, and its line when it is not 0.
QString UnwritableCharacterMessage(char32_t character, std::int64_t line = 0);
// Why a conversion to the code page failed: the character it cannot hold,
// or the bytes that are not UTF-8, written as \xNN.
QString ConversionFailureMessage(const core::Conversion1251& conversion);

}  // namespace stankopis::ui
