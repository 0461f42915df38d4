#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "diagram.h"
#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"

namespace segra::io {
namespace {

std::vector<const Shape*> Kind(const Diagram& d, ShapeKind kind) {
  std::vector<const Shape*> out;
  for (const Shape& s : d.shapes)
    if (s.kind == kind) out.push_back(&s);
  return out;
}

// Polygons are laid out bottom-left, bottom-right, top-right, top-left.
double BottomRight(const Shape& s) { return s.polygon[1].x; }
double TopRight(const Shape& s) { return s.polygon[2].x; }
double BottomLeft(const Shape& s) { return s.polygon[0].x; }
double TopLeft(const Shape& s) { return s.polygon[3].x; }

Problem MitreJob() {
  Problem p;
  p.name = "frames";
  p.pieces = {Piece(1000, 2, 45, 45, "frame"), Piece(3500, 1, 90, 90, "long")};
  p.stock = {Bar(3000, 1, 0, 0, "bar"), Bar(4000, 1)};
  p.settings.profile_height = 100;
  p.settings.kerf = 10;
  p.settings.trim = 50;
  p.settings.min_remnant = 300;
  return p;
}

Plan MitrePlan() {
  const double saw = 10 / std::cos(45 * 3.141592653589793 / 180);
  return ReadHandPlan(MitreJob(), {{0, {Place(0), Place(1, 1)}, 2950 - 1900 - saw - 10}, {1, {Place(2)}, 0.0}});
}

TEST(Diagram, DrawsBarsToScaleWithTrimPiecesKerfsAndLeftovers) {
  DiagramOptions o;
  const Diagram d = LayoutDiagram(MitrePlan(), o);
  const auto bars = Kind(d, ShapeKind::kBar);
  ASSERT_EQ(bars.size(), 2u);
  const double scale = (o.width - 2 * o.margin) / 4000;
  EXPECT_NEAR(BottomRight(*bars[1]) - BottomLeft(*bars[1]), o.width - 2 * o.margin, 1e-9);  // longest bar
  EXPECT_NEAR(BottomRight(*bars[0]) - BottomLeft(*bars[0]), 3000 * scale, 1e-9);
  EXPECT_EQ(Kind(d, ShapeKind::kTrim).size(), 2u);
  EXPECT_EQ(Kind(d, ShapeKind::kPiece).size(), 3u);
  EXPECT_EQ(Kind(d, ShapeKind::kOffcut).size(), 1u);  // about 1026 left on the first bar
  EXPECT_TRUE(Kind(d, ShapeKind::kScrap).empty());    // the second bar has no leftover
  for (const Shape* s : Kind(d, ShapeKind::kPiece)) {
    const Shape& bar = *bars[static_cast<size_t>(s->bar)];
    for (const Point& p : s->polygon) {
      EXPECT_GE(p.x, BottomLeft(bar) - 1e-9);
      EXPECT_LE(p.x, BottomRight(bar) + 1e-9);
    }
  }
  EXPECT_NE(d.header.find("frames"), std::string::npos);
}

// The diagram says what the report and the saw list say: kept offcuts apart
// from scrap, cuts as the saw is set (the mirrored 45/45 piece is not 135/135).
TEST(Diagram, CaptionsAndTooltipsSpeakAsTheReport) {
  const Diagram d = LayoutDiagram(MitrePlan());
  std::string texts;
  for (const Text& t : d.texts) texts += t.text + "\n";
  EXPECT_NE(texts.find(" \u00B7 offcut 1025.9 (keep)\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find(" \u00B7 scrap 0.0\n"), std::string::npos) << texts;
  EXPECT_NE(d.header.find("Cutting plan for frames"), std::string::npos);
  EXPECT_NE(texts.find("positions and leftovers to 0.1 mm"), std::string::npos) << texts;
  const auto pieces = Kind(d, ShapeKind::kPiece);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0]->tooltip, "frame: 1000, cuts 45\u00B0 right / 45\u00B0 left");
  EXPECT_EQ(pieces[1]->tooltip, "frame: 1000, cuts 45\u00B0 left / 45\u00B0 right");
  EXPECT_EQ(texts.find("waste"), std::string::npos) << texts;
}

TEST(Diagram, NestedMitresShareTheSawCutBetweenThem) {
  const Diagram d = LayoutDiagram(MitrePlan());
  const auto pieces = Kind(d, ShapeKind::kPiece);
  const Shape& first = *pieces[0];
  const Shape& second = *pieces[1];
  // 45-degree ends: the first piece is a trapezoid long at the bottom, the
  // mirrored second one long at the top.
  EXPECT_GT(BottomRight(first) - BottomLeft(first), TopRight(first) - TopLeft(first));
  EXPECT_LT(BottomRight(second) - BottomLeft(second), TopRight(second) - TopLeft(second));
  // The saw cut between them is a band of one width along both sides: the
  // facing cuts are parallel.
  const Shape* kerf = nullptr;
  for (const Shape& s : d.shapes)
    if (s.kind == ShapeKind::kKerf && s.bar == 0 && std::fabs(BottomLeft(s) - BottomRight(first)) < 1e-9) kerf = &s;
  ASSERT_NE(kerf, nullptr);
  EXPECT_NEAR(TopLeft(*kerf), TopRight(first), 1e-9);
  EXPECT_NEAR(BottomRight(*kerf), BottomLeft(second), 1e-9);
  EXPECT_NEAR(TopRight(*kerf), TopLeft(second), 1e-9);
  EXPECT_NEAR(BottomRight(*kerf) - BottomLeft(*kerf), TopRight(*kerf) - TopLeft(*kerf), 1e-9);
  EXPECT_GT(BottomRight(*kerf) - BottomLeft(*kerf), 0.0);
}

TEST(Diagram, DrawsIdenticalBarsOnceAndListsUnplacedPieces) {
  Problem p;
  p.pieces = {Piece(7, 4, 90, 90, "seven")};
  p.stock = {Bar(10, 3)};
  const Plan plan = ReadHandPlan(p, {{0, {Place(0)}, 3.0}, {1, {Place(1)}, 3.0}, {2, {Place(2)}, 3.0}});
  const Diagram grouped = LayoutDiagram(plan);
  EXPECT_EQ(Kind(grouped, ShapeKind::kBar).size(), 1u);
  const bool captioned = std::any_of(grouped.texts.begin(), grouped.texts.end(),
                                     [](const Text& t) { return t.text.find("Bar 1 x3") != std::string::npos; });
  EXPECT_TRUE(captioned);
  ASSERT_EQ(grouped.unplaced.size(), 1u);
  EXPECT_NE(grouped.unplaced[0].find("seven"), std::string::npos);
  DiagramOptions each;
  each.group_identical = false;
  EXPECT_EQ(Kind(LayoutDiagram(plan, each), ShapeKind::kBar).size(), 3u);
}

// A bar per label: bar k holds a piece of label k and one of label k + 1, so
// that labels straddle the pages.
Plan LabelsPlan(int labels) {
  Problem p;
  for (int k = 0; k < labels; ++k) p.pieces.push_back(Piece(400 + k, 2, 90, 90, "label " + std::to_string(k)));
  p.stock = {Bar(1000, labels)};
  std::vector<HandPlan::Bar> bars;
  for (int k = 0; k < labels; ++k) {
    const int next = (k + 1) % labels;
    bars.push_back({k, {Place(2 * k), Place(2 * next + 1)}, 1000.0 - (400 + k) - (400 + next)});
  }
  return ReadHandPlan(p, bars);
}

// Twenty bars of twenty labels: more labels than chosen colours, so each page
// numbers its own.
Plan ManyLabelsPlan() { return LabelsPlan(20); }

// Every piece on a page has the colour its label's swatch shows on that page.
void ExpectSwatchesMatchPieces(const Plan& plan, const Diagram& d) {
  std::map<std::string, uint32_t> swatch;
  for (const Shape* s : Kind(d, ShapeKind::kSwatch)) swatch[s->tooltip] = ShapeFill(*s);
  for (const LegendEntry& e : d.legend) EXPECT_EQ(swatch.at(e.label), LegendColor(e.color)) << e.label;
  for (const Shape* s : Kind(d, ShapeKind::kPiece)) {
    const PlacedPiece& piece = plan.bars[static_cast<size_t>(s->bar)].pieces[static_cast<size_t>(s->piece)];
    ASSERT_EQ(swatch.count(piece.label), 1u) << "page " << d.page << ": " << piece.label;
    EXPECT_EQ(ShapeFill(*s), swatch.at(piece.label)) << "page " << d.page << ": " << piece.label;
  }
}

TEST(Diagram, LegendShowsTheColoursOfThePiecesOnEveryPage) {
  for (const int labels : {5, 12, 20}) {
    const Plan plan = LabelsPlan(labels);
    DiagramOptions o;
    o.page_height = 400;
    const std::vector<Diagram> pages = LayoutDiagramPages(plan, o);
    ASSERT_GT(pages.size(), 1u) << labels;
    std::map<std::string, std::set<uint32_t>> colors;
    for (const Diagram& d : pages) {
      SCOPED_TRACE(std::to_string(labels) + " labels, page " + std::to_string(d.page));
      ExpectSwatchesMatchPieces(plan, d);
      for (const LegendEntry& e : d.legend) colors[e.label].insert(LegendColor(e.color));
    }
    // While the chosen colours suffice, a label keeps its colour on every page.
    if (labels <= 12)
      for (const auto& [label, used] : colors) EXPECT_EQ(used.size(), 1u) << label;
  }
}

TEST(Diagram, SplitsIntoPagesWithWholeBarsAndALegendOfTheirOwn) {
  const Plan plan = ManyLabelsPlan();
  DiagramOptions o;
  o.page_height = 500;
  const std::vector<Diagram> pages = LayoutDiagramPages(plan, o);
  ASSERT_GT(pages.size(), 2u);
  std::vector<int> bars;
  for (const Diagram& d : pages) {
    EXPECT_LE(d.height, o.page_height);
    EXPECT_EQ(d.pages, static_cast<int>(pages.size()));
    EXPECT_NE(d.header.find("(page " + std::to_string(d.page) + " of "), std::string::npos) << d.header;
    std::set<uint32_t> colors;
    std::set<std::string> legend;
    for (const LegendEntry& e : d.legend) {
      EXPECT_TRUE(colors.insert(LegendColor(e.color)).second) << e.label;
      legend.insert(e.label);
    }
    for (const Shape* s : Kind(d, ShapeKind::kBar)) bars.push_back(s->bar);
    for (const Shape* s : Kind(d, ShapeKind::kPiece)) {
      const PlacedPiece& piece = plan.bars[static_cast<size_t>(s->bar)].pieces[static_cast<size_t>(s->piece)];
      EXPECT_EQ(legend.count(piece.label), 1u) << piece.label;
    }
    EXPECT_EQ(Kind(d, ShapeKind::kSwatch).size(), d.legend.size());
  }
  std::vector<int> all(20);
  for (int k = 0; k < 20; ++k) all[static_cast<size_t>(k)] = k;
  EXPECT_EQ(bars, all);  // every bar once, in cutting order
  // Without a page height it is one page with all twenty colours apart.
  const Diagram one = LayoutDiagram(plan);
  ASSERT_EQ(one.legend.size(), 20u);
  std::set<uint32_t> colors;
  for (const LegendEntry& e : one.legend) colors.insert(LegendColor(e.color));
  EXPECT_EQ(colors.size(), 20u);
}

TEST(Diagram, WritesWhatDoesNotFitAPieceBelowItsStrip) {
  Problem p;
  p.pieces = {Piece(40, 1, 90, 90, "a label far too long"), Piece(9000, 1, 90, 90, "long")};
  p.stock = {Bar(10000, 1)};
  const Plan plan = ReadHandPlan(p, {{0, {Place(1), Place(0)}, 960.0}});
  const Diagram d = LayoutDiagram(plan);
  const Shape& bar = *Kind(d, ShapeKind::kBar).front();
  const double bottom = bar.polygon[0].y;
  const auto find = [&](const std::string& text) {
    return std::find_if(d.texts.begin(), d.texts.end(), [&](const Text& t) { return t.text == text; });
  };
  ASSERT_NE(find("a label far too long 40"), d.texts.end());
  EXPECT_GT(find("a label far too long 40")->at.y, bottom);  // below the strip
  ASSERT_NE(find("long 9000"), d.texts.end());
  EXPECT_LT(find("long 9000")->at.y, bottom);  // inside its piece
  ASSERT_NE(find("960"), d.texts.end());      // the leftover's length, on it or below it
  EXPECT_GT(d.height, bottom + 13);
}

TEST(Diagram, SvgEscapesLabelsAndDrawsEveryShape) {
  Problem p;
  p.pieces = {Piece(7, 1, 90, 90, "<a & \"b\">")};
  p.stock = {Bar(10, 1)};
  const Plan plan = ReadHandPlan(p, {{0, {Place(0)}, 3.0}});
  std::ostringstream svg;
  WritePlanSvg(svg, plan);
  const std::string s = svg.str();
  EXPECT_EQ(s.find("<a &"), std::string::npos);
  EXPECT_NE(s.find("&lt;a &amp; &quot;b&quot;&gt;"), std::string::npos);
  size_t polygons = 0;
  for (size_t at = s.find("<polygon"); at != std::string::npos; at = s.find("<polygon", at + 1)) ++polygons;
  EXPECT_EQ(polygons, LayoutDiagram(plan).shapes.size());
  EXPECT_EQ(s.rfind("</svg>\n"), s.size() - 7);
}

}  // namespace
}  // namespace segra::io
