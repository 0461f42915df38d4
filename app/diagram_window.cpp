/*
 * Turns a plan into shapes and texts once, then uses that one layout for the screen, the PNG and
 * the SVG. The window owns both the plan and the layout, while the view keeps just a pointer to
 * the layout and has to be told when it changes. Screen and PNG share one paint function; the SVG
 * comes from the library's writer. Saving stays disabled until a first plan arrives.
 */
#include "diagram_window.h"

#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

#include "formats.h"

namespace segrademo {

namespace io = segra::io;

namespace {

// Fills the top byte with opaque alpha, so 0x336699 becomes 0xff336699.
QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb) | 0xff000000u); }

QPolygonF Polygon(const io::Shape& shape) {
  QPolygonF polygon;
  for (const io::Point& p : shape.polygon) polygon << QPointF(p.x, p.y);
  return polygon;
}

}  // namespace

io::Diagram DemoDiagram(const io::Plan& plan) {
  io::DiagramOptions options;
  options.group_identical = false;  // one strip for every bar that is cut
  return io::LayoutDiagram(plan, options);
}

// Shapes are painted in list order, later ones over earlier ones, and the texts go on top of them
// all. The tooltip search in TDiagramView::event depends on this order. Saving and restoring the
// painter keeps its pen, brush and font changes from reaching the caller.
void PaintDiagram(QPainter& painter, const io::Diagram& diagram) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const io::Shape& shape : diagram.shapes) {
    // Fewer than three points enclose no area.
    if (shape.polygon.size() < 3) continue;
    painter.setBrush(Rgb(io::ShapeFill(shape)));
    painter.setPen(QPen(Rgb(io::ShapeStroke(shape)), 1.0));
    painter.drawPolygon(Polygon(shape));
  }
  // Text is drawn with the pen, which still holds the last shape's outline colour at this point.
  painter.setPen(Rgb(io::kTextColor));
  for (const io::Text& text : diagram.texts) {
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    // Rounds to the nearest pixel, so 11.5 gives 12. The floor of 1 is needed because Qt rejects a
    // pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(text.size + 0.5)));
    font.setBold(text.bold);
    painter.setFont(font);
    const QString s = QString::fromStdString(text.text);
    // The anchor says which part of the text sits at x, while drawText wants the left end of the
    // baseline. With x = 100 and a width of 40, a middle anchor starts at 80 and an end anchor at
    // 60.
    const double width = QFontMetricsF(font).horizontalAdvance(s);
    double x = text.at.x;
    if (text.anchor == io::TextAnchor::kMiddle) x -= width / 2;
    if (text.anchor == io::TextAnchor::kEnd) x -= width;
    painter.drawText(QPointF(x, text.at.y), s);
  }
  painter.restore();
}

TDiagramView::TDiagramView(QWidget* parent) : QWidget(parent) {
  setObjectName("View");
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

// Keeps the pointer without copying, so the diagram must outlive its use here. The scroll area
// leaves the widget's size alone by default, hence the resize. The explicit update covers a new
// drawing of the same size, for which the resize alone would trigger no repaint.
void TDiagramView::SetDiagram(const io::Diagram* diagram) {
  diagram_ = diagram;
  resize(sizeHint());
  update();
}

// Rounds up so that a fractional edge is not cut off: 1100.2 becomes 1101. Render() takes its
// image size from here too, which makes it 400 x 200 before the first plan.
QSize TDiagramView::sizeHint() const {
  if (!diagram_) return {400, 200};
  return {static_cast<int>(std::ceil(diagram_->width)),
          static_cast<int>(std::ceil(diagram_->height))};
}

void TDiagramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (diagram_) {
    PaintDiagram(painter, *diagram_);
  } else {
    painter.drawText(rect(), Qt::AlignCenter, "No plan yet: press Start.");
  }
}

bool TDiagramView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && diagram_) {
    // Widget coordinates serve directly as diagram coordinates, because the drawing is painted
    // unscaled from the widget's origin.
    const QPointF at = static_cast<QHelpEvent*>(event)->pos();
    // The topmost shape under the pointer: pieces and cuts lie on their bar.
    for (auto it = diagram_->shapes.rbegin(); it != diagram_->shapes.rend(); ++it) {
      // A shape without a description is passed over, so one lying beneath it can still answer.
      if (!it->tooltip.empty() && Polygon(*it).containsPoint(at, Qt::OddEvenFill)) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           QString::fromStdString(it->tooltip), this);
        return true;
      }
    }
    // Nothing describable is under the pointer, so a tip left from an earlier shape must go.
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

// The window flag makes this a separate top-level window although it has a parent, which still
// deletes it.
TDiagramWindow::TDiagramWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("DiagramWindow");
  setWindowTitle("Cutting diagram");

  bSavePng = new QPushButton("Save as PNG ...", this);
  bSavePng->setObjectName("bSavePng");
  bSaveSvg = new QPushButton("Save as SVG ...", this);
  bSaveSvg->setObjectName("bSaveSvg");
  lSummary = new QLabel(this);
  lSummary->setObjectName("lSummary");
  // Created without a parent because setWidget() below hands it to the scroll area, which then
  // owns it.
  View = new TDiagramView;
  ScrollArea = new QScrollArea(this);
  ScrollArea->setObjectName("ScrollArea");
  ScrollArea->setWidget(View);
  ScrollArea->setBackgroundRole(QPalette::Base);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lSummary, 1);
  buttons->addWidget(bSavePng);
  buttons->addWidget(bSaveSvg);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(ScrollArea, 1);

  connect(bSavePng, &QPushButton::clicked, this,
          [this] { SaveAs("PNG image (*.png)", ".png"); });
  connect(bSaveSvg, &QPushButton::clicked, this,
          [this] { SaveAs("SVG drawing (*.svg)", ".svg"); });
  bSavePng->setEnabled(false);
  bSaveSvg->setEnabled(false);
  lSummary->setText("No plan yet: press Start in the main window.");
  resize(1150, 560);  // the drawing is 1100 wide
}

// The layout must be rebuilt before the view is told, since the view sizes itself from it at once.
// The address passed is the same for each plan; only the contents change.
void TDiagramWindow::SetPlan(const io::Plan& plan) {
  plan_ = plan;
  diagram_ = DemoDiagram(plan_);
  has_plan_ = true;
  View->SetDiagram(&diagram_);
  bSavePng->setEnabled(true);
  bSaveSvg->setEnabled(true);
  // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order of the
  // markers.
  lSummary->setText(QString("%1 bars cut, stock used %2, scrap %3 (%4 %), %5 pieces not placed")
                        .arg(plan_.bars.size())
                        .arg(QString::fromStdString(io::FormatLength(
                            static_cast<double>(plan_.stock_used), plan_.decimals)))
                        .arg(QString::fromStdString(io::FormatLength(plan_.scrap_length,
                                                                     plan_.decimals)))
                        .arg(plan_.waste_percent, 0, 'f', 1)
                        .arg(plan_.unplaced.size()));
}

QImage TDiagramWindow::Render() const {
  const QSize size = View->sizeHint();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the painting covers only the shapes and texts.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDiagram(painter, diagram_);
  return image;
}

bool TDiagramWindow::SavePng(const QString& path, QString* error) const {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target on commit. The chain stops at the
  // first failing step, leaving an existing file as it was.
  if (file.open(QIODevice::WriteOnly) && Render().save(&file, "PNG") && file.commit()) {
    return true;
  }
  if (error) *error = file.errorString();
  return false;
}

bool TDiagramWindow::SaveSvg(const QString& path, QString* error) const {
  std::ostringstream out;
  io::WriteDiagramSvg(out, diagram_);  // the same strips the window shows
  const QByteArray svg = QByteArray::fromStdString(out.str());
  QSaveFile file(path);
  // Building the text in memory first gives a size to compare with, so a partial write counts as a
  // failure, as does the -1 returned on an error.
  if (file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size() && file.commit()) {
    return true;
  }
  if (error) *error = file.errorString();
  return false;
}

void TDiagramWindow::SaveAs(const QString& filter, const QString& suffix) {
  QString path = QFileDialog::getSaveFileName(this, "Save cutting diagram",
                                              "cutting-diagram" + suffix, filter);
  // An empty path means the user cancelled.
  if (path.isEmpty()) return;
  // "plan" becomes "plan.png", while "PLAN.PNG" is kept as typed.
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  QString error;
  const bool saved = suffix == ".png" ? SavePng(path, &error) : SaveSvg(path, &error);
  if (!saved) QMessageBox::warning(this, windowTitle(), "Could not save " + path + ": " + error);
}

}  // namespace segrademo
