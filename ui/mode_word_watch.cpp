#include "ui/mode_word_watch.h"

#include <algorithm>

#include "core/moves/program_moves.h"

namespace stankopis::ui {

namespace {

// A piece read between two looks at the window's events.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// Typing goes on: the look waits for a pause.
constexpr int kPauseMs = 250;

class NoMoves : public core::MoveSink {
 public:
  void OnMove(const core::Move&) override {}
  void OnUnread(const core::UnreadLine&) override {}
};

}  // namespace

ModeWordWatch::ModeWordWatch(std::function<std::string_view()> text, std::function<bool()> isProgram,
                             QObject* parent)
    : QObject(parent),
      text_(std::move(text)),
      isProgram_(std::move(isProgram)),
      sink_(std::make_unique<NoMoves>()) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  next_.setSingleShot(true);
  next_.setInterval(0);
  connect(&pause_, &QTimer::timeout, this, &ModeWordWatch::ReadPiece);
  connect(&next_, &QTimer::timeout, this, &ModeWordWatch::ReadPiece);
}

ModeWordWatch::~ModeWordWatch() = default;

void ModeWordWatch::Restart() {
  next_.stop();
  pause_.stop();
  at_ = 0;
  // Whatever the mode words' dialect: the reader is asked only whether it met one.
  reader_ = std::make_unique<core::MoveReader>(core::ControlDialect{}, *sink_);
  pause_.start();
}

void ModeWordWatch::ReadPiece() {
  if (!reader_) return;
  const std::string_view text = text_();
  if (text.empty() || !isProgram_()) {
    reader_.reset();
    emit found(std::nullopt);
    return;
  }
  if (at_ < text.size() && !reader_->SawDistanceWord()) {
    reader_->Feed(text.substr(at_, kPiece));
    at_ = std::min(text.size(), at_ + kPiece);
    if (at_ < text.size() && !reader_->SawDistanceWord()) {
      next_.start();
      return;
    }
  }
  if (!reader_->SawDistanceWord()) reader_->Finish();
  const bool saw = reader_->SawDistanceWord();
  reader_.reset();
  emit found(saw);
}

}  // namespace stankopis::ui
