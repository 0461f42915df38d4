#include "diagram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "angles.h"

namespace segra::io {

namespace {

constexpr double kHeaderSize = 15.0;
constexpr double kTextSize = 11.0;
// Rough advance of one character of the sans-serif font, as a share of its size.
constexpr double kCharWidth = 0.6;

std::string Degrees(double a) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

Shape Quad(ShapeKind kind, double xb0, double xb1, double xt1, double xt0, double y0, double y1, int bar) {
  Shape s;
  s.kind = kind;
  s.bar = bar;
  s.polygon = {{xb0, y1}, {xb1, y1}, {xt1, y0}, {xt0, y0}};
  return s;
}

double TextWidth(const std::string& s, double size) { return double(s.size()) * size * kCharWidth; }

struct Edge {
  double bottom = 0.0;  // x where the cut meets the strip's lower side
  double top = 0.0;     // x where it meets the upper side
};

}  // namespace

Diagram LayoutDiagram(const Plan& plan, const DiagramOptions& options) {
  Diagram d;
  const int dec = plan.decimals;
  const auto L = [dec](double v) { return FormatLength(v, dec); };
  const double m = options.margin;
  d.width = options.width;
  int32_t longest = 1;
  for (const PlanBar& bar : plan.bars) longest = std::max(longest, bar.stock_length);
  const double usable = std::max(options.width - 2 * m, 10.0);
  const double scale = usable / longest;

  d.header = "Cutting plan" + (plan.name.empty() ? std::string() : " for " + plan.name);
  d.texts.push_back({{m, m + kHeaderSize}, d.header, TextAnchor::kStart, kHeaderSize, true});
  std::string summary = std::to_string(plan.bars.size()) + " bars, stock " + L(double(plan.stock_used)) +
                        ", waste " + L(plan.total_waste) + " (";
  {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, plan.waste_percent, std::chars_format::fixed, 2);
    summary += std::string(buf, r.ptr) + " %), kerf " + L(plan.kerf);
  }
  if (plan.profile_height > 0) summary += ", profile height " + L(plan.profile_height);
  if (plan.trim > 0) summary += ", trim " + L(plan.trim);
  summary += ", " + std::to_string(plan.unplaced.size()) + " unplaced";
  d.texts.push_back({{m, m + kHeaderSize + 18}, summary, TextAnchor::kStart, kTextSize, false});
  double y = m + kHeaderSize + 18 + 10;
  // The proven lower bound: how far the plan can at most be from the best.
  if (const std::string bound = DescribeBound(plan); !bound.empty()) {
    d.texts.push_back({{m, y + kTextSize + 4}, bound, TextAnchor::kStart, kTextSize, false});
    y += kTextSize + 8;
  }
  if (const std::string proof = DescribeOptimality(plan); !proof.empty()) {
    d.texts.push_back({{m, y + kTextSize + 4}, proof, TextAnchor::kStart, kTextSize, false});
    y += kTextSize + 8;
  }

  // The mitre's horizontal run across the strip: to scale when the profile
  // height is known, otherwise drawn at the strip's own height.
  const double rise = plan.profile_height > 0 ? plan.profile_height * scale : options.bar_height;
  auto run = [rise](double angle) {
    if (std::fabs(angle - 90.0) < 1e-9) return 0.0;
    return rise / std::tan(DegToRad(angle));
  };

  std::vector<std::vector<int>> groups;
  if (options.group_identical) {
    groups = GroupIdenticalBars(plan);
  } else {
    for (size_t b = 0; b < plan.bars.size(); ++b) groups.push_back({static_cast<int>(b)});
  }

  for (const std::vector<int>& group : groups) {
    const int b = group.front();
    const PlanBar& bar = plan.bars[static_cast<size_t>(b)];
    std::string caption = "Bar " + std::to_string(b + 1);
    if (group.size() > 1) caption += " x" + std::to_string(group.size());
    // SVG collapses runs of blanks, so the parts are set apart by dots.
    caption += " \u00B7 " + L(bar.stock_length);
    if (!bar.stock_label.empty()) caption += " " + bar.stock_label;
    caption += " \u00B7 waste " + L(bar.waste) + (bar.reusable ? " (offcut, keep)" : "");
    y += options.bar_gap - 8;
    d.texts.push_back({{m, y}, caption, TextAnchor::kStart, kTextSize, true});
    y += 6;
    const double y0 = y;
    const double y1 = y + options.bar_height;
    const double x0 = m;
    const double xe = x0 + bar.stock_length * scale;

    Shape strip = Quad(ShapeKind::kBar, x0, xe, xe, x0, y0, y1, b);
    strip.tooltip = "bar " + std::to_string(b + 1) + ": " + L(bar.stock_length);
    d.shapes.push_back(strip);
    if (plan.trim > 0) {
      const double xt = x0 + plan.trim * scale;
      Shape t = Quad(ShapeKind::kTrim, x0, xt, xt, x0, y0, y1, b);
      t.tooltip = "trim " + L(plan.trim);
      d.shapes.push_back(t);
    }

    Edge previous_trail{x0 + plan.trim * scale, x0 + plan.trim * scale};
    std::vector<Text> labels;
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      const double xs = x0 + p.position * scale;
      const double w = p.length * scale;
      double o1 = run(p.angle1);   // top minus bottom at the leading cut
      double o2 = -run(p.angle2);  // and at the trailing cut
      // A short piece cannot show both slants in full: shrink them to fit.
      const double top_cut = std::max(o1, 0.0) + std::max(-o2, 0.0);     // lost from the top side
      const double bottom_cut = std::max(-o1, 0.0) + std::max(o2, 0.0);  // and from the bottom side
      const double worst = std::max(top_cut, bottom_cut);
      if (worst > w && worst > 0) {
        o1 *= w / worst;
        o2 *= w / worst;
      }
      Edge lead = o1 >= 0 ? Edge{xs, xs + o1} : Edge{xs - o1, xs};
      const double xend = xs + w;
      Edge trail = o2 <= 0 ? Edge{xend, xend + o2} : Edge{xend - o2, xend};
      if (k > 0) {
        Shape kerf = Quad(ShapeKind::kKerf, previous_trail.bottom, lead.bottom, lead.top, previous_trail.top, y0,
                          y1, b);
        kerf.tooltip = "saw cut " + L(p.kerf_before);
        if (lead.bottom > previous_trail.bottom + 1e-9 || lead.top > previous_trail.top + 1e-9)
          d.shapes.push_back(kerf);
      }
      Shape piece = Quad(ShapeKind::kPiece, lead.bottom, trail.bottom, trail.top, lead.top, y0, y1, b);
      piece.piece = static_cast<int>(k);
      piece.color = p.spec;
      piece.tooltip = (p.label.empty() ? std::string() : p.label + ": ") + L(p.length) + ", " +
                      Degrees(p.angle1) + "/" + Degrees(p.angle2) + " degrees";
      d.shapes.push_back(piece);
      previous_trail = trail;

      // The label, as much of it as fits the narrower side of the piece.
      const double fit = std::min(trail.top - lead.top, trail.bottom - lead.bottom) - 4;
      const std::string full = p.label.empty() ? L(p.length) : p.label + " " + L(p.length);
      std::string text;
      if (TextWidth(full, kTextSize) <= fit) text = full;
      else if (TextWidth(L(p.length), kTextSize) <= fit) text = L(p.length);
      if (!text.empty())
        labels.push_back({{(xs + xend) / 2, (y0 + y1) / 2 + kTextSize * 0.35}, text, TextAnchor::kMiddle,
                          kTextSize, false});
    }

    // After the last piece: the final cut up to the leftover, then the leftover.
    const double xw = std::max(xe - bar.waste * scale, std::max(previous_trail.bottom, previous_trail.top));
    if (!bar.pieces.empty() && (xw > previous_trail.bottom + 1e-9 || xw > previous_trail.top + 1e-9)) {
      Shape end = Quad(ShapeKind::kKerf, previous_trail.bottom, xw, xw, previous_trail.top, y0, y1, b);
      end.tooltip = "end cut";
      d.shapes.push_back(end);
    }
    if (bar.waste > 0 && xe > xw) {
      Shape left = Quad(bar.reusable ? ShapeKind::kOffcut : ShapeKind::kScrap, xw, xe, xe, xw, y0, y1, b);
      left.tooltip = (bar.reusable ? "offcut " : "scrap ") + L(bar.waste);
      d.shapes.push_back(left);
      const std::string t = L(bar.waste);
      if (TextWidth(t, kTextSize) <= xe - xw - 4)
        labels.push_back({{(xw + xe) / 2, (y0 + y1) / 2 + kTextSize * 0.35}, t, TextAnchor::kMiddle, kTextSize,
                          false});
    }
    d.texts.insert(d.texts.end(), labels.begin(), labels.end());
    y = y1;
  }

  if (!plan.unplaced.empty()) {
    y += 28;
    d.texts.push_back({{m, y}, "Unplaced pieces (" + std::to_string(plan.unplaced.size()) + ")",
                       TextAnchor::kStart, kTextSize, true});
    for (const UnplacedPiece& u : plan.unplaced) {
      std::string line = L(u.length) + "  " + Degrees(u.angle1) + "/" + Degrees(u.angle2);
      if (!u.label.empty()) line += "  " + u.label;
      d.unplaced.push_back(line);
      y += 16;
      d.texts.push_back({{m + 12, y}, line, TextAnchor::kStart, kTextSize, false});
    }
  }
  d.height = y + m;
  return d;
}

uint32_t ShapeFill(const Shape& shape) {
  static constexpr uint32_t kPieces[] = {0x8DB6E2, 0xF2C57C, 0xA8D5A2, 0xE5A3B4, 0xB9A7DB,
                                         0x9ED9D6, 0xF0E68C, 0xD4B28C, 0xC2C2F0, 0xF4B183};
  switch (shape.kind) {
    case ShapeKind::kBar: return 0xF7F7F7;
    case ShapeKind::kTrim: return 0x7F7F7F;
    case ShapeKind::kPiece: return kPieces[static_cast<size_t>(std::max(shape.color, 0)) % std::size(kPieces)];
    case ShapeKind::kKerf: return 0xC0392B;
    case ShapeKind::kOffcut: return 0x6FBF73;
    case ShapeKind::kScrap: return 0xD9D9D9;
  }
  return 0xFFFFFF;
}

uint32_t ShapeStroke(const Shape& shape) {
  switch (shape.kind) {
    case ShapeKind::kKerf: return 0x8E2A20;
    case ShapeKind::kPiece: return 0x333333;
    default: return 0x666666;
  }
}

}  // namespace segra::io
