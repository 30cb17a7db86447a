#pragma once
// "Настройки станков…": the named machine profiles, edited in a window of
// their own that does not block the editor, and kept in the settings by
// "Сохранить". The profile chosen when saving becomes the current one.

#include <QDialog>
#include <string>
#include <vector>

#include "core/link/machine_profile.h"
#include "ui/services.h"

class QCheckBox;
class QDoubleSpinBox;
class QComboBox;
class QFormLayout;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;
class QSpinBox;

namespace stankopis::ui {

class MachineProfilesDialog : public QDialog {
  Q_OBJECT

 public:
  // The profiles are kept in services' settings; the question on closing
  // with edits unsaved goes through them too.
  explicit MachineProfilesDialog(Services& services, QWidget* parent = nullptr);
  // "Закрыть", Esc and the window's close button: edits not saved are saved
  // or let go as the user answers, or the dialog stays.
  void reject() override;

  void AddProfile();
  void RemoveProfile();
  void Save();

 signals:
  void saved();

 private:
  void BuildForm();
  QLayout* BuildProfileList();
  void BuildLinkFields(QFormLayout& form);
  void BuildDialectFields(QFormLayout& form);
  void BuildTimeFields(QFormLayout& form);
  QLayout* BuildButtons();
  void AddLetters(const std::string& letters);
  void ShowProfile(int row);
  void KeepShown();
  void FillList();
  // The profiles as kept, the current one on show.
  void ShowSaved();

  Services& services_;
  QSettings& settings_;
  std::vector<core::MachineProfile> profiles_;
  std::vector<core::MachineProfile> saved_;  // as last read or saved, as the form holds them
  int shown_ = -1;
  QListWidget* list_;
  QLineEdit* name_;
  QComboBox* port_;
  QComboBox* baud_;
  QComboBox* dataBits_;
  QComboBox* parity_;
  QComboBox* stopBits_;
  QComboBox* flow_;
  QComboBox* endOfBlock_;
  QSpinBox* leader_;
  QSpinBox* trailer_;
  QCheckBox* addPercent_;
  QCheckBox* waitForDc1_;
  QSpinBox* blockDelay_;
  QCheckBox* upperCase_;
  QCheckBox* dropComments_;
  QCheckBox* checkBeforeSending_;
  QSpinBox* silence_;
  QComboBox* defaultMode_;
  QComboBox* arcCentres_;
  QComboBox* scaledLetters_;
  QDoubleSpinBox* rapidRate_;
  QDoubleSpinBox* toolChange_;
  QDoubleSpinBox* accel_;
};

}  // namespace stankopis::ui
