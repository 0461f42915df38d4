/*
 * Tests the cutting diagram from three sides: opened from the main form around a real run, painted
 * from a hand-made plan, and saved to files. A plan held by TDiagramWindow is laid out as an
 * io::Diagram of shapes and texts; the tests look those up and read pixels at the same coordinates
 * in the rendered or saved image. That works only while one diagram unit is one pixel.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "diagram_window.h"
#include "main_window.h"
#include "modal.h"

namespace segrademo {
namespace {

namespace io = segra::io;
using testing::AnswerNextModal;

int CountKind(const io::Diagram& diagram, io::ShapeKind kind) {
  return static_cast<int>(std::count_if(diagram.shapes.begin(), diagram.shapes.end(),
                                        [&](const io::Shape& s) { return s.kind == kind; }));
}

// Share of the pixels inside the polygon's bounding box that carry `rgb`.
double ShareOfColour(const QImage& image, const io::Shape& shape, uint32_t rgb) {
  // The bounds start inside out, so the first point sets all four. An empty polygon leaves them
  // so, neither loop runs and the result is 0.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const io::Point& p : shape.polygon) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  int hits = 0, all = 0;
  // The edges are left out so that an outline does not count: with y0 = 10 and y1 = 30, rows 12 to
  // 28 are read.
  for (int y = static_cast<int>(y0) + 2; y < static_cast<int>(y1) - 1; ++y) {
    for (int x = static_cast<int>(x0) + 2; x < static_cast<int>(x1) - 1; ++x) {
      ++all;
      // The mask drops the alpha byte, which `rgb` must not carry.
      if ((image.pixel(x, y) & 0xffffffu) == rgb) ++hits;
    }
  }
  return all ? static_cast<double>(hits) / all : 0.0;
}

// A bar of 1000 with a piece mitred at both ends, a square piece after a kerf
// of 4, and one piece that found no bar.
io::Plan MitredPlan() {
  // The lengths must add up: parts of 500 + 300, two kerfs of 4 and a waste of 192 make 1000, and
  // 192 of 1000 is 19.2 percent. The mullion starts at 504, after the 500 of the first piece and
  // one kerf.
  io::Plan plan;
  plan.name = "frames";
  plan.kerf = 4;
  plan.profile_height = 60;
  io::PlanBar bar;
  bar.spec = 0;
  bar.record = 0;
  bar.stock_length = 1000;
  io::PlacedPiece frame;
  frame.spec = 0;
  frame.record = 0;
  frame.length = 500;
  frame.angle1 = 45;
  frame.angle2 = 135;
  frame.label = "top";
  bar.pieces.push_back(frame);
  io::PlacedPiece mullion;
  mullion.spec = 1;
  mullion.record = 1;
  mullion.length = 300;
  mullion.position = 504;
  mullion.kerf_before = 4;
  mullion.label = "mullion";
  bar.pieces.push_back(mullion);
  bar.parts_length = 800;
  bar.kerf = 8;
  bar.waste = 192;
  plan.bars.push_back(bar);
  io::UnplacedPiece left_out;
  left_out.spec = 2;
  left_out.record = 2;
  left_out.length = 1200;
  left_out.label = "too long";
  plan.unplaced.push_back(left_out);
  plan.stock_used = 1000;
  plan.parts_length = 800;
  plan.total_waste = 192;
  plan.waste_percent = 19.2;
  plan.pieces_placed = 2;
  return plan;
}

class DiagramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The first show opens a modal message that would block the test, so it is answered here.
    AnswerNextModal([&] { form.show(); });
  }
  QString Path(const char* name) const { return dir.filePath(name); }

  TForm1 form;
  QTemporaryDir dir;
};

TEST_F(DiagramWindowTest, DrawsTheSamplePlanFromItsOwnCopy) {
  form.CuttingDiagram1->trigger();
  TDiagramWindow* window = form.diagram_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_FALSE(window->has_plan());
  EXPECT_FALSE(window->bSavePng->isEnabled());

  // The open window follows the run; the engine has forgotten its plan by
  // the time Start returns, the window has not.
  QTest::mouseClick(form.bStart, Qt::LeftButton);
  // Starts at -1, so the 0 expected below can only come from the call.
  int engine_bars = -1;
  form.engine->GetBarCount(engine_bars);
  EXPECT_EQ(engine_bars, 0);
  ASSERT_TRUE(window->has_plan());
  const io::Plan& plan = window->plan();
  ASSERT_EQ(plan.bars.size(), 5u);
  for (const io::PlanBar& bar : plan.bars) {
    EXPECT_EQ(bar.stock_length, 10);
    ASSERT_EQ(bar.pieces.size(), 2u);
    // 7 + 2 of each 10 are used, which leaves 1 per bar and 5 in all. Only the sum is checked, so
    // the order of the pieces within a bar is free.
    EXPECT_EQ(bar.pieces[0].length + bar.pieces[1].length, 9);
    EXPECT_DOUBLE_EQ(bar.waste, 1.0);
  }
  EXPECT_TRUE(plan.unplaced.empty());
  EXPECT_DOUBLE_EQ(plan.total_waste, 5.0);
  EXPECT_EQ(CountKind(window->diagram(), io::ShapeKind::kBar), 5);  // one strip per bar
  EXPECT_EQ(CountKind(window->diagram(), io::ShapeKind::kPiece), 10);

  ASSERT_TRUE(window->SavePng(Path("sample.png")));
  const QImage image(Path("sample.png"));
  ASSERT_FALSE(image.isNull());
  for (const io::Shape& shape : window->diagram().shapes) {
    if (shape.kind != io::ShapeKind::kPiece) continue;
    EXPECT_GT(ShareOfColour(image, shape, io::ShapeFill(shape)), 0.3);
  }
}

TEST_F(DiagramWindowTest, OpenedAfterARunShowsThatRunsPlan) {
  // The engine's plan is gone once Start returns, so a window opened now must get a copy kept
  // elsewhere.
  QTest::mouseClick(form.bStart, Qt::LeftButton);
  form.CuttingDiagram1->trigger();
  ASSERT_NE(form.diagram_window(), nullptr);
  EXPECT_TRUE(form.diagram_window()->has_plan());
  EXPECT_EQ(form.diagram_window()->plan().bars.size(), 5u);
  EXPECT_TRUE(form.diagram_window()->bSaveSvg->isEnabled());
}

// The sample's five bars are the fewest possible, and the window's header
// says so, in a line that is actually painted.
TEST_F(DiagramWindowTest, HeaderShowsTheLowerBound) {
  QTest::mouseClick(form.bStart, Qt::LeftButton);
  form.CuttingDiagram1->trigger();
  TDiagramWindow* window = form.diagram_window();
  ASSERT_NE(window, nullptr);
  const std::string bound = "5 bars, at least 5 needed: the best possible";
  const auto& texts = window->diagram().texts;
  const auto line = std::find_if(texts.begin(), texts.end(), [&](const io::Text& t) { return t.text == bound; });
  ASSERT_NE(line, texts.end());
  const QImage image = window->Render();
  int inked = 0;
  // Looks for ink from the text's left end to the right edge of the image, over one text size
  // upward from `at.y`; any pixel that is not pure white counts.
  for (int x = static_cast<int>(line->at.x); x < image.width(); ++x)
    for (int y = static_cast<int>(line->at.y - line->size); y <= static_cast<int>(line->at.y); ++y)
      if ((image.pixel(x, y) & 0xffffffu) != 0xffffffu) ++inked;
  EXPECT_GT(inked, 100);
}

TEST(DiagramPaintTest, PaintsMitredPiecesKerfsAndLeftoversInTheirColours) {
  TDiagramWindow window;
  window.SetPlan(MitredPlan());
  const io::Diagram& diagram = window.diagram();
  ASSERT_EQ(CountKind(diagram, io::ShapeKind::kPiece), 2);
  EXPECT_EQ(diagram.unplaced.size(), 1u);
  const QImage image = window.Render();
  // Stops here if the scale is not one pixel per unit, since the shape coordinates index the
  // pixels below.
  ASSERT_EQ(image.width(), static_cast<int>(std::ceil(diagram.width)));
  for (const io::Shape& shape : diagram.shapes) {
    if (shape.kind == io::ShapeKind::kPiece || shape.kind == io::ShapeKind::kScrap ||
        shape.kind == io::ShapeKind::kOffcut) {
      // A mitred piece does not fill its bounding box, so its share stays below 1 even when it is
      // painted right; 0.3 leaves room for that.
      EXPECT_GT(ShareOfColour(image, shape, io::ShapeFill(shape)), 0.3)
          << static_cast<int>(shape.kind) << " " << shape.tooltip;
    }
  }
}

TEST(DiagramSaveTest, WritesPngAndSvgAndReportsUnwritablePaths) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TDiagramWindow window;
  window.SetPlan(MitredPlan());

  ASSERT_TRUE(window.SaveSvg(dir.filePath("plan.svg")));
  QFile svg(dir.filePath("plan.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray text = svg.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("mullion"));

  ASSERT_TRUE(window.SavePng(dir.filePath("plan.png")));
  EXPECT_EQ(QImage(dir.filePath("plan.png")).size(), window.Render().size());

  QString error;
  // The directory `missing` is never created, so the file cannot be opened.
  EXPECT_FALSE(window.SavePng(dir.filePath("missing/plan.png"), &error));
  EXPECT_FALSE(error.isEmpty());
  // Cleared so that the first message cannot satisfy the second check.
  error.clear();
  EXPECT_FALSE(window.SaveSvg(dir.filePath("missing/plan.svg"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace segrademo
