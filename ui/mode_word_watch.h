#pragma once
// Whether the source program holds a G90 or G91, looked for while the window
// is idle, a piece at a time: opening or editing a large program waits for
// nothing, and the answer comes once the text has been read to its first
// mode word or its end.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace stankopis::core {
class MoveReader;
class MoveSink;
}  // namespace stankopis::core

namespace stankopis::ui {

class ModeWordWatch : public QObject {
  Q_OBJECT

 public:
  // text: the program as it stands now (mode words are ASCII, so the pane's
  // UTF-8 reads as its code page text would), valid until it next changes;
  // isProgram: whether the pane holds a program rather than a notice.
  ModeWordWatch(std::function<std::string_view()> text, std::function<bool()> isProgram, QObject* parent);
  ~ModeWordWatch() override;

  // The text changed: the look starts again from its beginning once the
  // changes pause.
  void Restart();

 signals:
  // Nothing when there is no program (or an empty one).
  void found(std::optional<bool> sawDistanceWord);

 private:
  void ReadPiece();

  std::function<std::string_view()> text_;
  std::function<bool()> isProgram_;
  std::unique_ptr<core::MoveSink> sink_;
  std::unique_ptr<core::MoveReader> reader_;
  std::size_t at_ = 0;
  QTimer pause_;
  QTimer next_;
};

}  // namespace stankopis::ui
