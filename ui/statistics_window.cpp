/*
 * Turns a program, or the lines selected in it, into a statistics report and shows it in a window
 * of its own. SelectedLines yields line numbers counted from 0, StatisticsText words the report
 * for such a range, and the window gets its text only through the callback it was built with. The
 * report stays empty until a first Refresh obtains a text.
 */
#include "ui/statistics_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/moves/statistics_report.h"
#include "ui/program_pane.h"

namespace stankopis::ui {

namespace {

// Counts the CR LF pairs lying wholly before end, which is the number, from 0, of the line holding
// that position. In "A\r\nB" an end of 2 splits the pair and gives 0, while 3 gives 1.
std::int64_t LineEndsBefore(std::string_view text, std::size_t end) {
  std::int64_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos && at + 2 <= end;
       at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

}  // namespace

core::LineRange SelectedLines(ProgramPane& pane) {
  const auto start = static_cast<std::size_t>(pane.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
  const auto end = static_cast<std::size_t>(pane.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
  if (start >= end) return {};
  const std::string_view text = pane.Utf8();
  core::LineRange range{LineEndsBefore(text, start), LineEndsBefore(text, end)};
  const bool endsAtLineStart = end >= 2 && text.substr(end - 2, 2) == "\r\n";
  if (endsAtLineStart && range.last > range.first) --range.last;
  return range;
}

QString StatisticsText(std::string_view program, const core::MachineProfile& profile, core::LineRange range) {
  const core::MachineRates rates = core::RatesOf(profile);
  const core::ProgramStatistics statistics = core::ReadStatistics(program, profile.dialect, rates, range);
  // An untouched default range means the whole program. Other ranges are shown counted from 1, so
  // 0 to 4 reads as 1–5.
  QString heading = range.first == 0 && range.last == core::LineRange{}.last
                        ? QStringLiteral("Вся программа")
                        : QStringLiteral("Выделенные строки %1–%2").arg(range.first + 1).arg(range.last + 1);
  heading += QStringLiteral(" · станок: ") + QString::fromStdString(profile.name) + QLatin1Char('\n');
  return heading + QString::fromStdString(core::StatisticsReport(statistics, rates));
}

// Qt::Window makes this a separate window even when it has a parent, which still owns it.
StatisticsWindow::StatisticsWindow(Reckon reckon, QWidget* parent)
    : QWidget(parent, Qt::Window), reckon_(std::move(reckon)) {
  setObjectName(QStringLiteral("statisticsWindow"));
  setWindowTitle(QStringLiteral("Сведения о программе"));
  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("statisticsReport"));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  help_ = new QLabel(QString::fromStdString(core::AccelerationRule()), this);
  help_->setObjectName(QStringLiteral("statisticsHelp"));
  help_->setWordWrap(true);
  refresh_ = new QPushButton(QStringLiteral("Обновить"), this);
  refresh_->setObjectName(QStringLiteral("refreshStatisticsButton"));
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  close->setObjectName(QStringLiteral("closeStatisticsButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(refresh_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(report_, 1);
  layout->addWidget(help_);
  layout->addLayout(buttons);
  resize(680, 640);
  connect(refresh_, &QPushButton::clicked, this, &StatisticsWindow::Refresh);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// When the callback returns nothing, the former report stays on show.
void StatisticsWindow::Refresh() {
  if (const std::optional<QString> text = reckon_()) report_->setPlainText(*text);
}

}  // namespace stankopis::ui
