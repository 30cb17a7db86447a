#pragma once
// The find bar over a pane: finds the text typed in it without regard to
// letter case, by the code page's case pairs as search and replace does.

#include <QFrame>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace stankopis::ui {

class ProgramPane;

struct TextMatch {
  long start = -1;  // UTF-8 byte offsets in the pane's text
  long length = 0;
};

// The first match at or after from (forward), or the last one starting
// before from; none when the needle (code page bytes) is empty.
TextMatch FindCaseBlind(std::string_view utf8, std::string_view needle1251, long from, bool forward);

class FindBar : public QFrame {
  Q_OBJECT

 public:
  explicit FindBar(ProgramPane* pane);
  ~FindBar() override;

  void Open(const QString& text);
  void Close();
  QString Text() const;
  // Selects the next (previous) match from the selection, wrapping round at
  // the end (start); says so in the bar when it wraps or finds nothing.
  bool FindNext(bool forward);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Place();

  ProgramPane* pane_;
  QLineEdit* findBox_ = nullptr;
  QLabel* status_ = nullptr;
  bool escapeTaken_ = false;
};

}  // namespace stankopis::ui
