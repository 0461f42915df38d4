#pragma once
// The demo's main window: Start loads a fixed sample problem into the engine
// and runs it; the OnFinish handler lists the plan.

#include <QMainWindow>
#include <memory>

#include "plan.h"
#include "segra.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;

namespace segrademo {

class TAboutBox;
class TDiagramWindow;

// The problem Start loads, as a job description: the diagram reads the plan
// back against it.
segra::io::Problem SampleProblem();

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The About box that Help > About shows; owned by the caller.
  void SetAboutBox(TAboutBox* about_box) { about_box_ = about_box; }

  QLabel* lWaste;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* lCuttingOrder;
  QPushButton* bStart;
  QLineEdit* eWaste;
  QListWidget* lbUsedPieces;
  QListWidget* lbUnusedPieces;
  QListWidget* lbCuttingOrder;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* Exit1;
  QMenu* View1;
  QAction* CuttingDiagram1;
  QMenu* Help1;
  QAction* Abut1;

  // The window's engine: created with the window, destroyed when it closes.
  std::unique_ptr<segra::TSegra> engine;

  void FormShow();
  void Exit1Click();
  void Abut1Click();
  void bStartClick();
  // Opens (or brings forward) the diagram of the last plan; not modal.
  void CuttingDiagram1Click();

  // The diagram window, once opened.
  TDiagramWindow* diagram_window() const { return diagram_window_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Engine events; `data` is the window.
  static void SegraNewBar(void* data);
  static void SegraFinish(void* data);
  static void SegraNewStrategy(void* data);
  static void SegraAfterLengthSearched(void* data);
  void ListResults();

  TAboutBox* about_box_ = nullptr;
  TDiagramWindow* diagram_window_ = nullptr;
  // A copy of the last plan, taken inside OnFinish: the engine forgets its own.
  segra::io::Plan last_plan_;
  bool has_plan_ = false;
  bool shown_before_ = false;
};

}  // namespace segrademo
