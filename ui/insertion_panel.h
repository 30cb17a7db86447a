#pragma once
// The panel "Вставка строк" (Frame1): the source lines with a tick box each,
// the texts to insert before and after the ticked lines, and its two buttons.

#include <QAbstractListModel>
#include <QGroupBox>
#include <array>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace stankopis::ui {

// The lines as a checkable list, read in place: the view asks only for the
// rows it shows, so a program of a million lines lists at once.
class InsertionListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  // Every line unticked. The lines must outlive the model's use of them.
  void SetLines(const std::vector<std::string>* lines);
  const std::vector<bool>& Ticks() const { return ticks_; }
  void SetTicked(int row, bool ticked);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const std::vector<std::string>* lines_ = nullptr;
  std::vector<bool> ticks_;
};

class InsertionPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit InsertionPanel(QWidget* parent);

  QListView* List1 = nullptr;
  QLabel* Label4 = nullptr;
  std::array<QLineEdit*, 2> Text1{};  // 0: before, 1: after
  QLabel* Label5 = nullptr;
  QPushButton* Command4 = nullptr;  // "Выполнить"
  QPushButton* Command3 = nullptr;  // "Отмена"

  InsertionListModel& Model() { return model_; }
  void SetLines(const std::vector<std::string>* lines);

 signals:
  void Command4Clicked();
  void Command3Clicked();

 private:
  InsertionListModel model_;
};

}  // namespace stankopis::ui
