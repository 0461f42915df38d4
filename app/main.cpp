// segrademo: the desktop demonstration of the Segra cutting engine.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "about_box.h"
#include "main_window.h"

namespace {

// Shows an exception that escapes an event handler and carries on, rather
// than letting it unwind through Qt's event loop.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowException(e.what());
    } catch (...) {
      ShowException("Unknown error");
    }
    return false;
  }

  static void ShowException(const QString& message) {
    QMessageBox::critical(nullptr, applicationName(), message);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.setApplicationName("segrademo");
  try {
    segrademo::TForm1 Form1;
    segrademo::TAboutBox AboutBox;
    Form1.SetAboutBox(&AboutBox);
    Form1.show();
    return app.exec();
  } catch (const std::exception& e) {
    TApplication::ShowException(e.what());
  }
  return 0;
}
