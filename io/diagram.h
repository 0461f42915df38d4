#pragma once
// The cutting diagram as renderer-neutral shapes: bars as strips to scale,
// pieces as polygons (trapezoids where the ends are mitred, from their
// effective angles), kerfs, trim and leftovers as their own kinds of shape,
// texts for labels, captions, a header and the unplaced pieces.
//
// The SVG writer renders it and the demo paints it with QPainter; both take
// the colours from ShapeFill/ShapeStroke so that the two drawings match.
// Coordinates are in pixels, x to the right, y downwards (SVG and QPainter
// alike); draw every polygon closed, then every text.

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
};

struct Shape {
  ShapeKind kind = ShapeKind::kBar;
  std::vector<Point> polygon;  // closed; at least three points
  int bar = -1;                // plan bar number (the first of an identical group)
  int piece = -1;              // position on the bar for kPiece, else -1
  int color = 0;               // kPiece: index of the piece's cut-list line, for its colour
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

struct Diagram {
  double width = 0.0;   // pixel size of the whole drawing
  double height = 0.0;
  std::string header;   // also the first text
  std::vector<Shape> shapes;  // in painting order
  std::vector<Text> texts;
  std::vector<std::string> unplaced;  // one line per unplaced piece (also as texts)
};

struct DiagramOptions {
  double width = 1100.0;       // pixel width of the drawing
  double bar_height = 36.0;    // pixel height of a bar strip
  double bar_gap = 34.0;       // room for the caption above each bar
  double margin = 16.0;
  bool group_identical = true; // draw identical bars once, captioned "x N"
};

// Lays the plan out; the longest bar spans the usable width. The mitre slope
// uses the plan's profile height on the bar's length scale when it is set,
// otherwise the strip height.
Diagram LayoutDiagram(const Plan& plan, const DiagramOptions& options = {});

// Colours as 0xRRGGBB.
uint32_t ShapeFill(const Shape& shape);
uint32_t ShapeStroke(const Shape& shape);
constexpr uint32_t kTextColor = 0x202020;

}  // namespace segra::io
