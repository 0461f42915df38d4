#pragma once
// The cutting diagram window: the last plan drawn to scale, one strip per cut
// bar, with the pieces in their cut shapes, the kerfs and the leftovers, and
// the pieces that found no bar. Saves itself as PNG or SVG.

#include <QString>
#include <QWidget>

#include "diagram.h"
#include "plan.h"

class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;

namespace segrademo {

// Lays a plan out the way the window shows it: every bar its own strip.
segra::io::Diagram DemoDiagram(const segra::io::Plan& plan);

// Paints a laid-out diagram with its top left corner at the painter's origin.
void PaintDiagram(QPainter& painter, const segra::io::Diagram& diagram);

// The widget the diagram is painted on; sized to the drawing, scrolled by the
// window. Hovering a shape shows its description.
class TDiagramView : public QWidget {
  Q_OBJECT
 public:
  explicit TDiagramView(QWidget* parent = nullptr);
  void SetDiagram(const segra::io::Diagram* diagram);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const segra::io::Diagram* diagram_ = nullptr;
};

class TDiagramWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TDiagramWindow(QWidget* parent = nullptr);

  // Takes its own copy: the engine forgets its plan once the run has ended.
  void SetPlan(const segra::io::Plan& plan);
  const segra::io::Plan& plan() const { return plan_; }
  const segra::io::Diagram& diagram() const { return diagram_; }
  bool has_plan() const { return has_plan_; }

  // The drawing as an image, white behind.
  QImage Render() const;
  // Write the drawing; false (with `error` set) when the file cannot be written.
  bool SavePng(const QString& path, QString* error = nullptr) const;
  bool SaveSvg(const QString& path, QString* error = nullptr) const;

  QPushButton* bSavePng;
  QPushButton* bSaveSvg;
  QLabel* lSummary;
  QScrollArea* ScrollArea;
  TDiagramView* View;

 private:
  void SaveAs(const QString& filter, const QString& suffix);

  segra::io::Plan plan_;
  segra::io::Diagram diagram_;
  bool has_plan_ = false;
};

}  // namespace segrademo
