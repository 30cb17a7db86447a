/*
 * Edits the machine profiles through one form that shows the list's current row. profiles_ is the
 * working copy, saved_ the state last loaded or stored, and shown_ the row whose values the form
 * holds, or -1. ShowProfile first has KeepShown write the form back into the row being left, then
 * fills it from the new one. Code that changes the rows must call FillList, which resets shown_,
 * and then select a row. Save stores the working copy and announces it, and reject compares it
 * with saved_ to decide whether to ask.
 */
#include "ui/machine_profiles_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "link/machine_port.h"
#include "link/profile_store.h"

namespace stankopis::ui {

namespace {

// Each item carries its value as data, so the form is read and set by value and the order or
// wording of the items can change freely.
QComboBox* Choice(QWidget* parent, const char* name, const std::vector<std::pair<QString, int>>& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (const auto& [text, value] : items) box->addItem(text, value);
  return box;
}

QDoubleSpinBox* Real(QWidget* parent, const char* name, double low, double high, int decimals) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setDecimals(decimals);
  box->setRange(low, high);
  return box;
}

QSpinBox* Number(QWidget* parent, const char* name, int low, int high) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(low, high);
  return box;
}

QCheckBox* Flag(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// findData gives -1 for a value not offered, which max turns into index 0. Data bits of 5 would so
// select "7", and KeepShown would then write 7 into the profile.
void Select(QComboBox* box, int value) { box->setCurrentIndex(std::max(0, box->findData(value))); }

}  // namespace

MachineProfilesDialog::MachineProfilesDialog(Services& services, QWidget* parent)
    : QDialog(parent), services_(services), settings_(services.Settings()) {
  setObjectName(QStringLiteral("machineProfilesDialog"));
  setWindowTitle(QStringLiteral("Настройки станков"));
  BuildForm();
  ShowSaved();
}

void MachineProfilesDialog::ShowSaved() {
  profiles_ = link::LoadProfiles(settings_);
  // FillList sets shown_ to -1 before the first ShowProfile. When reject discards edits, the form
  // still holds them, and without this they would be written into the profiles just loaded.
  FillList();
  // Each profile as the form holds it, so that a value the form rounds
  // (a hand-edited settings file) is no edit of the user's.
  for (int row = 0; row < static_cast<int>(profiles_.size()); ++row) ShowProfile(row);
  // Each ShowProfile writes back only the row before it. With three profiles, row 0 is kept on
  // showing row 1 and row 1 on showing row 2; this call keeps row 2. Only then is saved_ taken, in
  // the same rounded form that reject will compare.
  KeepShown();
  saved_ = profiles_;
  const QString current = settings_.value(QStringLiteral("machines/current")).toString();
  int row = 0;
  for (std::size_t i = 0; i < profiles_.size(); ++i)
    if (QString::fromStdString(profiles_[i].name) == current) row = static_cast<int>(i);
  list_->setCurrentRow(row);
}

// Escape, the close button and the window's own close all come here. The form is kept first, so
// that a field just typed counts as an edit. On Cancel the base reject() is not reached and the
// dialog stays visible, which is what MachineController::CloseProfiles looks at.
void MachineProfilesDialog::reject() {
  KeepShown();
  if (profiles_ != saved_) {
    const MessageAnswer answer = services_.Message(
        QStringLiteral("Сохранить изменения в настройках станков?"), QStringLiteral("Настройки станков"),
        MessageIcon::Question, MessageButtons::YesNoCancel, 1);
    if (answer == MessageAnswer::Cancel) return;
    if (answer == MessageAnswer::Yes)
      Save();
    else
      ShowSaved();  // shown next time as the settings hold them
  }
  QDialog::reject();
}

void MachineProfilesDialog::BuildForm() {
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(BuildProfileList());
  auto* form = new QFormLayout;
  BuildLinkFields(*form);
  BuildDialectFields(*form);
  BuildTimeFields(*form);
  form->addRow(BuildButtons());
  layout->addLayout(form, 1);
  // Connected only after all fields exist, since ShowProfile writes to each of them.
  connect(list_, &QListWidget::currentRowChanged, this, &MachineProfilesDialog::ShowProfile);
  // textEdited comes from the user's typing and not from setText, so filling the form leaves the
  // list alone. With shown_ at -1 there is no item and nothing is renamed.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (QListWidgetItem* item = list_->item(shown_)) item->setText(text);
  });
}

QLayout* MachineProfilesDialog::BuildProfileList() {
  auto* column = new QVBoxLayout;
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("profileList"));
  column->addWidget(list_);
  auto* add = new QPushButton(QStringLiteral("Добавить"), this);
  add->setObjectName(QStringLiteral("addProfileButton"));
  auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
  remove->setObjectName(QStringLiteral("removeProfileButton"));
  column->addWidget(add);
  column->addWidget(remove);
  connect(add, &QPushButton::clicked, this, &MachineProfilesDialog::AddProfile);
  connect(remove, &QPushButton::clicked, this, &MachineProfilesDialog::RemoveProfile);
  return column;
}

void MachineProfilesDialog::BuildLinkFields(QFormLayout& form) {
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("profileName"));
  port_ = new QComboBox(this);
  port_->setObjectName(QStringLiteral("profilePort"));
  port_->setEditable(true);
  // The ports are listed once, when the form is built. The item shows the path with its
  // description but carries the bare path as data, which is what a profile stores.
  for (const link::PortEntry& port : link::ListMachinePorts()) {
    const QString text =
        port.description.isEmpty() ? port.path : port.path + QStringLiteral(" — ") + port.description;
    port_->addItem(text, port.path);
  }
  baud_ = Choice(this, "profileBaud", {});
  for (const int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
    baud_->addItem(QString::number(rate), rate);
  dataBits_ = Choice(this, "profileDataBits", {{QStringLiteral("7"), 7}, {QStringLiteral("8"), 8}});
  parity_ = Choice(this, "profileParity",
                   {{QStringLiteral("нет"), static_cast<int>(core::Parity::None)},
                    {QStringLiteral("чётная (even)"), static_cast<int>(core::Parity::Even)},
                    {QStringLiteral("нечётная (odd)"), static_cast<int>(core::Parity::Odd)}});
  stopBits_ = Choice(this, "profileStopBits", {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}});
  flow_ = Choice(this, "profileFlow",
                 {{QStringLiteral("нет"), static_cast<int>(core::FlowControl::None)},
                  {QStringLiteral("XON/XOFF"), static_cast<int>(core::FlowControl::XonXoff)},
                  {QStringLiteral("RTS/CTS"), static_cast<int>(core::FlowControl::RtsCts)}});
  endOfBlock_ = Choice(this, "profileEndOfBlock",
                       {{QStringLiteral("CR LF"), static_cast<int>(core::EndOfBlock::CrLf)},
                        {QStringLiteral("LF"), static_cast<int>(core::EndOfBlock::Lf)},
                        {QStringLiteral("CR"), static_cast<int>(core::EndOfBlock::Cr)},
                        {QStringLiteral("CR CR LF"), static_cast<int>(core::EndOfBlock::CrCrLf)}});
  leader_ = Number(this, "profileLeader", 0, core::kMaxLeader);
  trailer_ = Number(this, "profileTrailer", 0, core::kMaxLeader);
  addPercent_ = Flag(this, "profilePercent", QStringLiteral("добавлять «%» в начало и конец, если его нет"));
  waitForDc1_ = Flag(this, "profileWaitDc1", QStringLiteral("ждать от станка DC1 перед передачей"));
  // A spin box clamps what it is given: a delay of 70000 from the settings shows as 60000, and
  // KeepShown then stores 60000. The same holds for the other ranges of this form.
  blockDelay_ = Number(this, "profileBlockDelay", 0, 60000);
  upperCase_ = Flag(this, "profileUpperCase", QStringLiteral("передавать прописными буквами"));
  dropComments_ =
      Flag(this, "profileDropComments", QStringLiteral("не передавать комментарии и пустые строки"));
  checkBeforeSending_ = Flag(this, "profileCheck", QStringLiteral("проверять программу перед передачей"));
  silence_ = Number(this, "profileSilence", 1, 3600);
  form.addRow(QStringLiteral("Название:"), name_);
  form.addRow(QStringLiteral("Порт:"), port_);
  form.addRow(QStringLiteral("Скорость, бод:"), baud_);
  form.addRow(QStringLiteral("Биты данных:"), dataBits_);
  form.addRow(QStringLiteral("Чётность:"), parity_);
  form.addRow(QStringLiteral("Стоповые биты:"), stopBits_);
  form.addRow(QStringLiteral("Управление потоком:"), flow_);
  form.addRow(QStringLiteral("Конец кадра:"), endOfBlock_);
  form.addRow(QStringLiteral("NUL перед программой:"), leader_);
  form.addRow(QStringLiteral("NUL после программы:"), trailer_);
  form.addRow(addPercent_);
  form.addRow(waitForDc1_);
  form.addRow(QStringLiteral("Пауза после кадра, мс:"), blockDelay_);
  form.addRow(upperCase_);
  form.addRow(dropComments_);
  form.addRow(checkBeforeSending_);
  form.addRow(QStringLiteral("Конец приёма после тишины, с:"), silence_);
}

// How the control reads what a program leaves unsaid: the viewer, the checks
// and the operations read every program so.
void MachineProfilesDialog::BuildDialectFields(QFormLayout& form) {
  defaultMode_ =
      Choice(this, "profileDefaultMode",
             {{QStringLiteral("G91 — в приращениях"), static_cast<int>(core::DistanceMode::Incremental)},
              {QStringLiteral("G90 — в абсолютных"), static_cast<int>(core::DistanceMode::Absolute)}});
  arcCentres_ =
      Choice(this, "profileArcCentres",
             {{QStringLiteral("от начала дуги (G91.1)"), static_cast<int>(core::ArcCentreMode::Relative)},
              {QStringLiteral("абсолютные (G90.1)"), static_cast<int>(core::ArcCentreMode::Absolute)}});
  scaledLetters_ = new QComboBox(this);
  scaledLetters_->setObjectName(QStringLiteral("profileScaledLetters"));
  for (const char* letters : {"XYZIJKR", "XYZIJ"}) AddLetters(letters);
  form.addRow(QStringLiteral("Программа без G90/G91:"), defaultMode_);
  form.addRow(QStringLiteral("Центры дуг I, J, K:"), arcCentres_);
  form.addRow(QStringLiteral("Масштабировать адреса:"), scaledLetters_);
}

// What the machining time of "Сведения о программе" is reckoned with.
void MachineProfilesDialog::BuildTimeFields(QFormLayout& form) {
  // With no decimals the box rounds to whole numbers, so 7500.4 is shown and kept as 7500. This is
  // the rounding that ShowSaved allows for before it takes saved_.
  rapidRate_ = Real(this, "profileRapidRate", 1.0, core::kMaxRapidMmPerMin, 0);
  toolChange_ = Real(this, "profileToolChange", 0.0, core::kMaxToolChangeSeconds, 1);
  accel_ = Real(this, "profileAccel", 0.0, core::kMaxAccelMmPerS2, 0);
  // Qt shows this text in place of the number at the box's minimum, here 0; value() still returns
  // 0.
  accel_->setSpecialValueText(QStringLiteral("не учитывать"));
  form.addRow(QStringLiteral("Ускоренный ход, мм/мин:"), rapidRate_);
  form.addRow(QStringLiteral("Смена инструмента, с:"), toolChange_);
  form.addRow(QStringLiteral("Ускорение, мм/с²:"), accel_);
}

QLayout* MachineProfilesDialog::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
  save->setObjectName(QStringLiteral("saveProfilesButton"));
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  close->setObjectName(QStringLiteral("closeProfilesButton"));
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  connect(save, &QPushButton::clicked, this, &MachineProfilesDialog::Save);
  // close() leads to reject(), so this button asks about unsaved edits as well.
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  return buttons;
}

// The letters shown spaced, as a reader names them: "X Y Z I J K R".
void MachineProfilesDialog::AddLetters(const std::string& letters) {
  QString shown;
  for (const char letter : letters) {
    if (!shown.isEmpty()) shown += QLatin1Char(' ');
    shown += QLatin1Char(letter);
  }
  // The data stays unspaced, as the profile holds it, because ShowProfile searches by it and
  // KeepShown reads it back.
  scaledLetters_->addItem(shown, QString::fromStdString(letters));
}

// Signals are blocked because clearing the list could otherwise run ShowProfile, and with it
// KeepShown, while the form and profiles_ no longer match. With shown_ at -1 the form's values
// belong to no row, so a caller that wants them must call KeepShown before this. The list is left
// without a current row, so the caller's setCurrentRow emits the signal that fills the form.
void MachineProfilesDialog::FillList() {
  const QSignalBlocker blocker(list_);
  list_->clear();
  for (const core::MachineProfile& profile : profiles_) list_->addItem(QString::fromStdString(profile.name));
  shown_ = -1;
}

// The row being left is kept before shown_ moves on. A row outside the list, such as -1 for no
// selection, leaves the form as it is, and KeepShown then has nothing to write.
void MachineProfilesDialog::ShowProfile(int row) {
  KeepShown();
  shown_ = row;
  if (row < 0 || row >= static_cast<int>(profiles_.size())) return;
  const core::MachineProfile& p = profiles_[static_cast<std::size_t>(row)];
  name_->setText(QString::fromStdString(p.name));
  const QString port = QString::fromStdString(p.port);
  // A port not listed goes in as text only, and the box's current index may still be that of
  // another port. KeepShown therefore looks the port up by its text and not by the index.
  const int known = port_->findData(port);
  if (known >= 0)
    port_->setCurrentIndex(known);
  else
    port_->setEditText(port);
  // A rate outside the standard list is added so that Select can find it. For 14400, without this,
  // Select would fall back to the first item, 110, and KeepShown would change the profile.
  if (baud_->findData(p.baud) < 0) baud_->addItem(QString::number(p.baud), p.baud);
  Select(baud_, p.baud);
  Select(dataBits_, p.dataBits);
  Select(parity_, static_cast<int>(p.parity));
  Select(stopBits_, p.stopBits);
  Select(flow_, static_cast<int>(p.flow));
  Select(endOfBlock_, static_cast<int>(p.endOfBlock));
  leader_->setValue(p.leader);
  trailer_->setValue(p.trailer);
  addPercent_->setChecked(p.addPercent);
  waitForDc1_->setChecked(p.waitForDc1);
  blockDelay_->setValue(p.blockDelayMs);
  upperCase_->setChecked(p.upperCase);
  dropComments_->setChecked(p.dropComments);
  checkBeforeSending_->setChecked(p.checkBeforeSending);
  silence_->setValue(p.receiveSilenceSeconds);
  Select(defaultMode_, static_cast<int>(p.dialect.defaultMode));
  Select(arcCentres_, static_cast<int>(p.dialect.arcCentres));
  // Letters a settings file or the batch tool chose stay choosable.
  const QString letters = QString::fromStdString(p.dialect.scaledLetters);
  if (scaledLetters_->findData(letters) < 0) AddLetters(p.dialect.scaledLetters);
  scaledLetters_->setCurrentIndex(scaledLetters_->findData(letters));
  rapidRate_->setValue(p.rapidMmPerMin);
  toolChange_->setValue(p.toolChangeSeconds);
  accel_->setValue(p.accelMmPerS2);
}

void MachineProfilesDialog::KeepShown() {
  if (shown_ < 0 || shown_ >= static_cast<int>(profiles_.size())) return;
  core::MachineProfile& p = profiles_[static_cast<std::size_t>(shown_)];
  const QString name = name_->text().trimmed();
  // An emptied name field leaves the profile its former name.
  if (!name.isEmpty()) p.name = name.toStdString();
  // A listed port is chosen by its path; a typed one is taken as typed.
  const int listed = port_->findText(port_->currentText());
  p.port = (listed >= 0 ? port_->itemData(listed).toString() : port_->currentText().trimmed()).toStdString();
  p.baud = baud_->currentData().toInt();
  p.dataBits = dataBits_->currentData().toInt();
  p.parity = static_cast<core::Parity>(parity_->currentData().toInt());
  p.stopBits = stopBits_->currentData().toInt();
  p.flow = static_cast<core::FlowControl>(flow_->currentData().toInt());
  p.endOfBlock = static_cast<core::EndOfBlock>(endOfBlock_->currentData().toInt());
  p.leader = leader_->value();
  p.trailer = trailer_->value();
  p.addPercent = addPercent_->isChecked();
  p.waitForDc1 = waitForDc1_->isChecked();
  p.blockDelayMs = blockDelay_->value();
  p.upperCase = upperCase_->isChecked();
  p.dropComments = dropComments_->isChecked();
  p.checkBeforeSending = checkBeforeSending_->isChecked();
  p.receiveSilenceSeconds = silence_->value();
  p.dialect.defaultMode = static_cast<core::DistanceMode>(defaultMode_->currentData().toInt());
  p.dialect.arcCentres = static_cast<core::ArcCentreMode>(arcCentres_->currentData().toInt());
  p.dialect.scaledLetters = scaledLetters_->currentData().toString().toStdString();
  p.rapidMmPerMin = rapidRate_->value();
  p.toolChangeSeconds = toolChange_->value();
  p.accelMmPerS2 = accel_->value();
}

// The form is kept first, as FillList is about to drop its link to the row. With two profiles the
// new one is named "Станок 3" and goes last, and selecting its row fills the form with the
// defaults.
void MachineProfilesDialog::AddProfile() {
  KeepShown();
  core::MachineProfile profile;
  profile.name = "Станок " + std::to_string(profiles_.size() + 1);
  profiles_.push_back(profile);
  FillList();
  list_->setCurrentRow(static_cast<int>(profiles_.size()) - 1);
}

void MachineProfilesDialog::RemoveProfile() {
  // The last profile cannot be removed, because MachineController::LoadCurrentProfile takes the
  // first one as its fallback.
  if (profiles_.size() <= 1 || shown_ < 0) return;
  profiles_.erase(profiles_.begin() + shown_);
  // The row after the removed one is shown, or the new last one. Removing row 2 of three leaves
  // two, and min(2, 1) gives row 1; removing row 0 gives row 0, formerly row 1. It is worked out
  // before FillList resets shown_.
  const int row = std::min(shown_, static_cast<int>(profiles_.size()) - 1);
  FillList();
  list_->setCurrentRow(row);
}

// The shown profile also becomes the current one, so selecting a row and closing without a save
// does not change the machine in use. The signal goes last because
// MachineController::ReloadProfile reads the settings again at once, and saved_ is brought up to
// date so that reject finds no edits.
void MachineProfilesDialog::Save() {
  KeepShown();
  link::SaveProfiles(settings_, profiles_);
  if (shown_ >= 0)
    settings_.setValue(QStringLiteral("machines/current"),
                       QString::fromStdString(profiles_[static_cast<std::size_t>(shown_)].name));
  settings_.sync();
  saved_ = profiles_;
  emit saved();
}

}  // namespace stankopis::ui
