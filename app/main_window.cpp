/*
 * Lays out the main window at fixed positions, runs the sample job when Start is pressed and lists
 * the outcome. Start loads the engine and calls Optimize, which calls back through a static
 * handler into ListResults while the plan can still be read. That step fills the lists and keeps a
 * copy of the plan, which feeds the diagram window whether it is opened before or after the run.
 * Closing the window destroys the engine, after which Start does nothing.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "about_box.h"
#include "diagram_window.h"
#include "float_text.h"

namespace segrademo {

namespace {

constexpr int kClientWidth = 648;
constexpr int kClientHeight = 457;
// The list fills the bottom of the client area: 457 - 167 puts its top at 290, exactly where the
// 16-high label at 274 ends.
constexpr int kCuttingOrderHeight = 167;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

QListWidget* MakeList(QWidget* parent, const char* name, QRect geometry) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setGeometry(geometry);
  return list;
}

}  // namespace

// Describes the same job that bStartClick loads by separate calls, so a change to either must be
// made in both. The pieces add up to 45 and the stock to 60. A bar of 10 holds just one piece of
// 7, so placing all five of those takes at least five of the six bars.
segra::io::Problem SampleProblem() {
  segra::io::Problem problem;
  problem.name = "Segra example";
  segra::io::PieceSpec piece;
  piece.quantity = 5;
  piece.length = 2;
  problem.pieces.push_back(piece);
  // push_back stored a copy, so the same object can be reused; the quantity of 5 carries over. The
  // short pieces come first, as they do in the engine's part indices.
  piece.length = 7;
  problem.pieces.push_back(piece);
  segra::io::StockSpec bar;
  bar.length = 10;
  bar.quantity = 6;
  problem.stock.push_back(bar);
  problem.settings.kerf = 0;
  problem.settings.profile_height = 10;
  problem.settings.seed = 1;
  problem.settings.effort = 50;
  return problem;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("Segra example");
  QFont font("Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);

  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  client->setAutoFillBackground(true);
  QPalette pal = client->palette();
  // Gives the client area the button colour in place of the style's usual window background.
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  client->setPalette(pal);
  setCentralWidget(client);

  lWaste = MakeLabel(client, "lWaste", "Total Waste", {20, 128, 73, 16});
  Label6 = MakeLabel(client, "Label6", "Unused pieces (length)", {384, 10, 138, 16});
  Label7 = MakeLabel(client, "Label7", "Used Pieces (length)", {197, 9, 125, 16});
  lCuttingOrder = MakeLabel(client, "lCuttingOrder", "Cutting Order (Length, Angle1, Angle2)",
                            {0, 274, 224, 16});
  bStart = new QPushButton("Start", client);
  bStart->setObjectName("bStart");
  bStart->setGeometry(20, 90, 93, 30);
  eWaste = new QLineEdit(client);
  eWaste->setObjectName("eWaste");
  eWaste->setGeometry(20, 148, 149, 24);
  lbUsedPieces = MakeList(client, "lbUsedPieces", {197, 30, 149, 227});
  lbUnusedPieces = MakeList(client, "lbUnusedPieces", {384, 30, 149, 227});
  // Has to exist before the event filter below is installed, since the filter repositions it.
  lbCuttingOrder = MakeList(client, "lbCuttingOrder",
                            {0, kClientHeight - kCuttingOrderHeight, kClientWidth,
                             kCuttingOrderHeight});
  // Kept at the bottom, full width, whatever size the window is given.
  client->installEventFilter(this);

  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  File1 = MainMenu1->addMenu("File");
  File1->setObjectName("File1");
  Exit1 = File1->addAction("Exit");
  Exit1->setObjectName("Exit1");
  View1 = MainMenu1->addMenu("View");
  View1->setObjectName("View1");
  CuttingDiagram1 = View1->addAction("Cutting diagram");
  CuttingDiagram1->setObjectName("CuttingDiagram1");
  Help1 = MainMenu1->addMenu("Help");
  Help1->setObjectName("Help1");
  Abut1 = Help1->addAction("About ...");
  Abut1->setObjectName("Abut1");

  connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
  connect(Abut1, &QAction::triggered, this, &TForm1::Abut1Click);
  connect(CuttingDiagram1, &QAction::triggered, this, &TForm1::CuttingDiagram1Click);
  connect(bStart, &QPushButton::clicked, this, &TForm1::bStartClick);

  // The client area is the size given; the menu bar comes on top of it.
  resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());

  engine = std::make_unique<segra::TSegra>();
  // Each event pairs a plain function with a data pointer. Passing the window as data is how the
  // static handlers find their object again.
  engine->OnNewBar = {&TForm1::SegraNewBar, this};
  engine->OnFinish = {&TForm1::SegraFinish, this};
  engine->OnNewStrategy = {&TForm1::SegraNewStrategy, this};
  engine->OnAfterLengthSearched = {&TForm1::SegraAfterLengthSearched, this};
}

TForm1::~TForm1() = default;

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The client already has its new size when the resize event arrives, so its height can be used
  // directly: at 600 the list moves to y = 433. The event is then passed on, so the client still
  // handles it.
  if (watched == centralWidget() && event->type() == QEvent::Resize) {
    const QWidget* client = centralWidget();
    lbCuttingOrder->setGeometry(0, client->height() - kCuttingOrderHeight, client->width(),
                                kCuttingOrderHeight);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can be shown many times, for instance after being hidden; the flag limits the notice
  // to the first.
  if (shown_before_) return;
  shown_before_ = true;
  // Queued so that the window is on screen behind the box.
  QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
  QMessageBox::information(
      this, QApplication::applicationName(),
      "This example works even if you have not registered the segracom.dll COM object. "
      "Please register the dll with regsvr32.exe application. Otherwise all other examples "
      "will not work!");
}

void TForm1::Exit1Click() { QApplication::quit(); }

void TForm1::Abut1Click() {
  // Until SetAboutBox has been called the pointer is null and the menu item does nothing. exec()
  // blocks here until the box is dismissed.
  if (about_box_) about_box_->exec();
}

void TForm1::CuttingDiagram1Click() {
  // Created on first use and then kept: closing it merely hides it, so the pointer stays valid. A
  // plan finished before the window existed is handed over here; later ones arrive through
  // ListResults.
  if (!diagram_window_) {
    diagram_window_ = new TDiagramWindow(this);
    if (has_plan_) diagram_window_->SetPlan(last_plan_);
  }
  diagram_window_->show();
  diagram_window_->raise();
  diagram_window_->activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (diagram_window_) diagram_window_->close();
  // The window object can live on after being closed, as it does in main(), so the null engine is
  // what bStartClick tests for.
  engine.reset();
  QMainWindow::closeEvent(event);
}

void TForm1::bStartClick() {
  if (!engine) return;  // the window has been closed
  // Has to come before Optimize, because the finish handler enables the button again during that
  // call.
  bStart->setEnabled(false);
  engine->SetStockCount(6);
  for (int i = 0; i < 6; ++i) engine->SetStock(i, 10, i);
  engine->SetPartCount(10);
  engine->SetSawWidth(0);
  engine->SetProfileHeight(10);
  engine->SetSeed(1);
  engine->SetEffortLevel(50);
  // Parts 0 to 4 have length 2 and parts 5 to 9 length 7, with square 90 degree cuts at both ends.
  // The last argument is an id, here equal to the index.
  for (int i = 0; i < 5; ++i) engine->SetPart(i, 2, 90.0, 90.0, i);
  for (int i = 5; i < 10; ++i) engine->SetPart(i, 7, 90.0, 90.0, i);
  // ListResults only appends, so the rows of an earlier run must be removed first.
  lbUsedPieces->clear();
  lbUnusedPieces->clear();
  lbCuttingOrder->clear();
  // Lists the plan from inside, through OnFinish, which also re-enables Start.
  engine->Optimize();
}

void TForm1::SegraNewBar(void*) {}
void TForm1::SegraNewStrategy(void*) {}
void TForm1::SegraAfterLengthSearched(void*) {}

// The cast relies on the constructor having registered this window as the data pointer.
void TForm1::SegraFinish(void* data) { static_cast<TForm1*>(data)->ListResults(); }

// Runs inside Optimize, as the engine's finish handler. The getters return their results through
// reference arguments, so the variables passed are overwritten from call to call.
void TForm1::ListResults() {
  segra::TSegra& e = *engine;
  bStart->setEnabled(true);

  double waste = 0.0;
  e.GetTotalWaste(waste);
  eWaste->setText(FloatText(waste));

  int part_count = 0;
  e.GetPartCount(part_count);
  for (int i = 0; i < part_count; ++i) {
    // A negative bar number marks a piece that found no place, which sends it to the unused list.
    int bar = -1, id = 0, stock_index = 0, stock_id = 0;
    e.GetPartPlacement(i, bar, id, stock_index, stock_id);
    int length = 0;
    double a1 = 0.0, a2 = 0.0;
    e.GetPart(i, length, a1, a2, id);
    (bar < 0 ? lbUnusedPieces : lbUsedPieces)->addItem(QString::number(length));
  }

  int bar_count = 0;
  e.GetBarCount(bar_count);
  for (int j = 0; j < bar_count; ++j) {
    QString line = "Bar " + QString::number(j) + ":";
    int stock_index = 0, piece = 0, mirrored = 0, reversed = 0, swapped = 0, stock_id = 0,
        piece_id = 0;
    // The first piece is queried just to learn which stock item the bar was cut from; GetStock
    // needs that index to give the length.
    e.GetBarPart(j, 0, stock_index, piece, mirrored, reversed, swapped, stock_id, piece_id);
    int stock_length = 0;
    e.GetStock(stock_index, stock_length, stock_id);
    line += "(Length = " + QString::number(stock_length) + ")";

    int count = 0;
    e.GetBarPartCount(j, count, stock_index, stock_id);
    for (int p = 0; p < count; ++p) {
      e.GetBarPart(j, p, stock_index, piece, mirrored, reversed, swapped, stock_id, piece_id);
      int length = 0, id = 0;
      double a1 = 90.0, a2 = 90.0;
      e.GetPart(piece, length, a1, a2, id);
      // Converts the angles as entered to those of the piece as it lies on the bar. Mirroring
      // replaces each angle by its supplement: 45/60 becomes 135/120.
      if (mirrored) {
        a1 = 180.0 - a1;
        a2 = 180.0 - a2;
      }
      if (reversed) {
        // Turning the piece end for end exchanges the angles and takes their supplements, so 45/60
        // becomes 120/135. The old first angle is saved because a1 is overwritten before a2 is
        // computed.
        const double first = a1;
        a1 = 180.0 - a2;
        a2 = 180.0 - first;
      }
      // A plain exchange: 45/60 becomes 60/45. It equals mirroring and reversing together, so a
      // piece with all three flags gets its original angles back.
      if (swapped) std::swap(a1, a2);
      line += "(" + QString::number(length) + "," + FloatText(a1) + "," + FloatText(a2) + ")";
    }

    double bar_waste = 0.0;
    e.GetBarWaste(j, bar_waste, stock_index, stock_id);
    // A bar of 10 holding a 7 and then a 2, with a reported waste of 1, reads "Bar 0:(Length =
    // 10)(7,90,90)(2,90,90)(Waste = 1)".
    line += "(Waste = " + FloatText(bar_waste) + ")";
    lbCuttingOrder->addItem(line);
  }

  // The copy has to be taken before this handler returns, while the engine still holds the plan.
  // It is read against SampleProblem, which must therefore match what was loaded.
  last_plan_ = segra::io::ReadPlan(e, SampleProblem());
  has_plan_ = true;
  // Refreshes a diagram window that already exists; otherwise the stored copy waits for
  // CuttingDiagram1Click.
  if (diagram_window_) diagram_window_->SetPlan(last_plan_);
}

}  // namespace segrademo
