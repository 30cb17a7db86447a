#pragma once
// "Вставка": given lines put before and after the blocks ticked in a list.

#include <string>
#include <string_view>
#include <vector>

#include "core/progress_observer.h"

namespace stankopis::core {

// Lines split at CR LF only (a lone CR or LF is an ordinary character); empty
// lines inside the text stay, a text ending with CR LF gives no empty last
// line. The walk goes over the characters; an empty text reports nothing.
std::vector<std::string> SplitInsertionLines(std::string_view text, ProgressObserver* progress = nullptr);
// The same lines as views into text, which must outlive them: a copy of each
// line would cost an allocation per line.
std::vector<std::string_view> SplitInsertionLineViews(std::string_view text,
                                                      ProgressObserver* progress = nullptr);

// Each ticked line i (1-based) gets "N<i-1> " + before on a line of its own in
// front of it and "N<i-1> " + after behind it; an empty text adds no line.
// Ticks beyond ticked.size() count as unticked. Lines are joined by CR LF with
// none behind the last. The walk goes over the lines; no lines
// report nothing.
std::string InsertLines(const std::vector<std::string>& lines, const std::vector<bool>& ticked,
                        std::string_view before, std::string_view after,
                        ProgressObserver* progress = nullptr);
std::string InsertViewedLines(const std::vector<std::string_view>& lines, const std::vector<bool>& ticked,
                              std::string_view before, std::string_view after,
                              ProgressObserver* progress = nullptr);

}  // namespace stankopis::core
