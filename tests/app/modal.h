#pragma once
// Modal windows block the test that opens them: these helpers answer them.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>

// Readable QStrings in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(" | ").toStdString() << ']';
}

namespace segrademo::testing {

struct ModalSeen {
  QString class_name;  // the window's C++ class
  QString title;
  QString text;        // a message box's text, empty otherwise
  bool was_modal = false;
};

// Runs `action` and answers the first modal window that opens during it or
// within `wait_ms` after it: records it, then hands it to `answer` (which must
// close it) or, by default, rejects it. Empty when none opened.
inline std::optional<ModalSeen> AnswerNextModal(
    const std::function<void()>& action,
    const std::function<void(QWidget*)>& answer = nullptr, int wait_ms = 3000) {
  std::optional<ModalSeen> seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || seen) return;
    poll.stop();
    ModalSeen s;
    s.class_name = modal->metaObject()->className();
    s.title = modal->windowTitle();
    s.was_modal = modal->isModal();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) s.text = box->text();
    seen = s;
    if (answer) {
      answer(modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
  poll.start();
  action();
  QElapsedTimer clock;
  clock.start();
  while (!seen && clock.elapsed() < wait_ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  poll.stop();
  QApplication::processEvents();
  return seen;
}

}  // namespace segrademo::testing
