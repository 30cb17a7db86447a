/*
 * Builds the main window's tool buttons from one table and answers which tool belongs to which
 * operation. MakeToolButtons walks the rows, takes captions and pictures from the operation
 * catalogue where a row names an operation, and files each button under its tool's number.
 * ToggleToolButtons later finds the buttons again by that number.
 */
#include "ui/tool_buttons.h"

#include <QIcon>
#include <QToolButton>
#include <string_view>

#include "ui/pictures.h"
#include "ui/twips.h"

namespace stankopis::ui {

namespace {

using core::OperationId;

// A catalogue operation's button has no picture of its own: it shows the
// entry's.
constexpr core::ButtonPicture kNoOwnPicture = core::ButtonPicture::None;

// The window's tool buttons, in the order of Tool. A button of a catalogue
// operation takes its caption and picture from the entry; the viewer's is the
// one button that is no operation.
struct ToolButtonLayout {
  Tool tool;
  const char* name;
  // When empty, CaptionOf and PictureOf fall back on the two fields below.
  std::optional<OperationId> operation;
  const char* caption;          // for the button that is no operation
  core::ButtonPicture picture;  // the same
  // When false the button shows its icon alone and its text is left empty.
  bool showsCaption;
  const char* toolTip;
  bool toggled;  // disabled while an operation runs
  int left, top, width, height;
};

// Row order sets the order of creation, not the slot in ToolButtons: Insertion stands before
// SumCheck here but after Viewer in the enum. Lookups compare the tool field, so rows may be moved
// freely as far as they are concerned.
const ToolButtonLayout kToolButtons[] = {
    {Tool::RemoveZeros, "removeZerosButton", OperationId::RemoveZeros, nullptr, kNoOwnPicture, true,
     "Убрать лишние/незначащие нули", true, 75, 465, 1305, 525},
    {Tool::Renumber, "renumberButton", OperationId::Renumber, nullptr, kNoOwnPicture, true,
     "Формирует новую нумерацию", true, 1455, 465, 1305, 525},
    {Tool::RemovePlus, "removePlusButton", OperationId::RemovePlus, nullptr, kNoOwnPicture, true,
     "Очистка от плюсов", true, 2820, 465, 1305, 525},
    {Tool::InsertSpaces, "insertSpacesButton", OperationId::InsertSpaces, nullptr, kNoOwnPicture, true,
     "Вставка пробелов", true, 4200, 465, 1305, 525},
    {Tool::Insertion, "insertionButton", OperationId::InsertLines, nullptr, kNoOwnPicture, true,
     "Вставка строк для выбранных", true, 5580, 465, 1305, 525},
    {Tool::SumCheck, "sumCheckButton", OperationId::SumCheck, nullptr, kNoOwnPicture, true,
     "Подсчет суммы для выявления отклонений", true, 6945, 465, 1305, 525},
    {Tool::Viewer, "viewerButton", std::nullopt, "Визуально", core::ButtonPicture::ToolPath, true,
     "Визуальная прорисовка программы", true, 8325, 465, 1305, 525},
    // Search and scaling stay usable while an operation runs.
    {Tool::SearchReplace, "searchReplaceButton", OperationId::SearchReplace, nullptr, kNoOwnPicture, false,
     "Поиск и замена значения", false, 4905, 1905, 585, 525},
    {Tool::Scaling, "scalingButton", OperationId::Scale, nullptr, kNoOwnPicture, true,
     "Деление на коэффициент", false, 4905, 2505, 585, 525},
};

// The tool must have a row, because running off the end is undefined behaviour; a new enumerator
// needs its row added with it.
const ToolButtonLayout& LayoutOf(Tool tool) {
  for (const ToolButtonLayout& layout : kToolButtons)
    if (layout.tool == tool) return layout;
  // Every tool has a button; the window tests press them all.
  __builtin_unreachable();
}

QString CaptionOf(const ToolButtonLayout& layout) {
  if (!layout.showsCaption) return {};
  if (!layout.operation) return QString::fromUtf8(layout.caption);
  const std::string_view caption = core::Operation(*layout.operation).caption;
  // The size is passed along because a string_view need not end in a zero byte.
  return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

core::ButtonPicture PictureOf(const ToolButtonLayout& layout) {
  return layout.operation ? core::Operation(*layout.operation).picture : layout.picture;
}

// The slot in ToolButtons. It relies on the enumerators running from 0 without gaps and staying
// below kToolCount: now 0 to 8 for 9 slots.
std::size_t Index(Tool tool) { return static_cast<std::size_t>(tool); }

}  // namespace

QString ToolButtonName(Tool tool) { return QString::fromLatin1(LayoutOf(tool).name); }

std::optional<OperationId> OperationOfTool(Tool tool) { return LayoutOf(tool).operation; }

std::optional<Tool> ToolOfOperation(OperationId id) {
  // An empty optional equals no id, so the viewer's row can never match.
  for (const ToolButtonLayout& layout : kToolButtons)
    if (layout.operation == id) return layout.tool;
  return std::nullopt;
}

ToolButtons MakeToolButtons(QWidget* workArea, QWidget* central, const std::function<void(Tool)>& run) {
  ToolButtons buttons{};
  for (const ToolButtonLayout& layout : kToolButtons) {
    // The parent owns the button, and the place set below is relative to it: the Scaling row's
    // 4905, 2505 is measured from central, the other rows' places from workArea.
    auto* button = new QToolButton(layout.tool == Tool::Scaling ? central : workArea);
    button->setObjectName(QString::fromLatin1(layout.name));
    button->setText(CaptionOf(layout));
    button->setToolTip(QString::fromUtf8(layout.toolTip));
    button->setIcon(QIcon(ToolPicture(PictureOf(layout))));
    button->setIconSize(QSize(16, 16));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->setToolButtonStyle(layout.showsCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->setGeometry(TwipsRect(layout.left, layout.top, layout.width, layout.height));
    const Tool tool = layout.tool;
    // The handler holds its own copies of run and tool, since both the caller's function object
    // and the loop variable may be gone by the time of a click. With button as the context, the
    // connection ends with the button.
    QObject::connect(button, &QToolButton::clicked, button, [run, tool] { run(tool); });
    buttons[Index(tool)] = button;
  }
  return buttons;
}

void ToggleToolButtons(const ToolButtons& buttons) {
  for (const ToolButtonLayout& layout : kToolButtons) {
    QToolButton* button = buttons[Index(layout.tool)];
    // Each button is flipped from its present state, so calls have to come in pairs, one when an
    // operation starts and one when it ends. A stray extra call would leave the buttons disabled
    // while idle, or enabled during a run.
    if (layout.toggled) button->setEnabled(!button->isEnabled());
  }
}

}  // namespace stankopis::ui
