#pragma once
// The panel "Вставка строк": the source lines with a tick box each, the texts
// to insert before and after the ticked lines, and its two buttons.

#include <QAbstractListModel>
#include <QGroupBox>
#include <string>
#include <vector>

class QLineEdit;
class QListView;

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

  void SetLines(const std::vector<std::string>* lines);
  const std::vector<bool>& Ticks() const { return model_.Ticks(); }
  QString BeforeText() const;
  QString AfterText() const;

 signals:
  void RunClicked();
  void CancelClicked();

 private:
  InsertionListModel model_;
  QListView* lineList_ = nullptr;
  QLineEdit* beforeBox_ = nullptr;
  QLineEdit* afterBox_ = nullptr;
};

}  // namespace stankopis::ui
