#pragma once
// The cutting diagram as renderer-neutral shapes: bars as strips to scale,
// pieces as polygons (trapezoids where the ends are mitred, from their
// effective angles), kerfs, trim and leftovers as their own kinds of shape,
// texts for labels, captions, a header, a legend and the unplaced pieces.
//
// The SVG and PDF writers render it and the demo paints it with QPainter; all
// take the colours from ShapeFill/ShapeStroke so that the drawings match.
// Coordinates are in pixels (points for the PDF), x to the right, y downwards;
// draw every polygon closed, then every text.
//
// Each label has a colour of its own within a page (see LegendColor), listed
// in the page's legend; while a plan has at most twelve labels, each keeps its
// colour on every page. A label too long for its piece is written below the
// strip, in as many rows as keep the labels apart; so is the leftover's length.

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

enum class ShapeKind {
  kBar,     // the whole stock bar, drawn first as the background strip
  kTrim,    // material lost at the start of the bar
  kPiece,   // one piece
  kKerf,    // material lost between pieces: the saw cut and any mitre offcut or allowance
  kOffcut,  // leftover long enough to keep
  kScrap,   // leftover to throw away
  kSwatch,  // a legend entry's colour sample
};

struct Shape {
  ShapeKind kind = ShapeKind::kBar;
  std::vector<Point> polygon;  // closed; at least three points
  int bar = -1;                // plan bar number (the first of an identical group); -1 for a swatch
  int piece = -1;              // position on the bar for kPiece, else -1
  int color = 0;               // kPiece, kSwatch: the label's entry in the page's legend
  std::string tooltip;         // one line describing the shape (SVG <title>, demo hover)
};

enum class TextAnchor { kStart, kMiddle, kEnd };

struct Text {
  Point at;  // the baseline point at the anchor
  std::string text;
  TextAnchor anchor = TextAnchor::kStart;
  double size = 11.0;  // pixel height of the font
  bool bold = false;
};

struct LegendEntry {
  std::string label;  // the pieces' label, or "line N" for pieces without one
  int color = 0;      // index for LegendColor
};

struct Diagram {
  double width = 0.0;   // pixel size of the whole drawing
  double height = 0.0;
  std::string header;   // also the first text
  std::vector<Shape> shapes;  // in painting order
  std::vector<Text> texts;
  std::vector<std::string> unplaced;  // one line per cut-list line left out, with its count (also as texts)
  std::vector<LegendEntry> legend;    // the labels on this page, in order of first appearance
  int page = 1;                       // this page, from 1, of `pages`
  int pages = 1;
};

struct DiagramOptions {
  double width = 1100.0;       // pixel width of the drawing
  double bar_height = 36.0;    // pixel height of a bar strip
  double bar_gap = 34.0;       // room for the caption above each bar
  double margin = 16.0;
  bool group_identical = true; // draw identical bars once, captioned "x N"
  // LayoutDiagramPages: the greatest height of a page; 0 = one page. A bar
  // with its labels taller than a page still gets a page of its own.
  double page_height = 0.0;
  std::string note;            // one more header line on the first page (a printed sheet's date)
  // The pages' numbers in a longer document (the printed sheets): the first
  // page is number first_page of document_pages; 0 = the diagram alone.
  int first_page = 1;
  int document_pages = 0;
};

// Lays the plan out on one page; the longest bar spans the usable width. The
// mitre slope uses the plan's profile height on the bar's length scale when
// it is set, otherwise the strip height.
Diagram LayoutDiagram(const Plan& plan, const DiagramOptions& options = {});

// The same split into pages of at most options.page_height, whole bars to a
// page, every page with the title, its page number and its own legend, the
// unplaced pieces on the last. One scale for every page.
std::vector<Diagram> LayoutDiagramPages(const Plan& plan, const DiagramOptions& options);

// Colour number `index` of a legend as 0xRRGGBB: twelve chosen to tell apart,
// then hues spread by the golden angle, so no two entries of a legend share one.
uint32_t LegendColor(int index);

// Colours as 0xRRGGBB.
uint32_t ShapeFill(const Shape& shape);
uint32_t ShapeStroke(const Shape& shape);
constexpr uint32_t kTextColor = 0x202020;

}  // namespace segra::io
