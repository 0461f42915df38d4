#include "diagram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "angles.h"
#include "number_style.h"
#include "saw_list.h"
#include "text_table.h"
#include "unplaced.h"

namespace segra::io {

namespace {

constexpr double kHeaderSize = 15.0;
constexpr double kTextSize = 11.0;
constexpr double kRowHeight = 13.0;  // a row of labels below a strip
constexpr int kMaxLabelRows = 6;
constexpr double kLegendRow = 16.0;
constexpr uint32_t kChosen[] = {0x8DB6E2, 0xF2C57C, 0xA8D5A2, 0xE5A3B4, 0xB9A7DB, 0x9ED9D6,
                                0xF0E68C, 0xD4B28C, 0xC2C2F0, 0xF4B183, 0xB5D98A, 0xE8B4E0};
constexpr size_t kChosenColors = std::size(kChosen);
// Rough advance of one character of the sans-serif font, as a share of its size.
constexpr double kCharWidth = 0.6;

Shape Quad(ShapeKind kind, double xb0, double xb1, double xt1, double xt0, double y0, double y1, int bar) {
  Shape s;
  s.kind = kind;
  s.bar = bar;
  s.polygon = {{xb0, y1}, {xb1, y1}, {xt1, y0}, {xt0, y0}};
  return s;
}

// Characters, not bytes: a UTF-8 label is as wide as its code points.
double TextWidth(const std::string& s, double size) { return double(io::TextWidth(s)) * size * kCharWidth; }

struct Edge {
  double bottom = 0.0;  // x where the cut meets the strip's lower side
  double top = 0.0;     // x where it meets the upper side
};

// What a piece's colour is keyed by: its label, or its cut-list line.
std::string LegendKey(const PlacedPiece& p) {
  return p.label.empty() ? "line " + std::to_string(p.spec + 1) : p.label;
}

// One bar (or group of identical bars) laid out with its caption's top at y = 0.
struct GroupLayout {
  std::vector<Shape> shapes;
  std::vector<std::string> keys;  // per shape: the legend key of a piece, else empty
  std::vector<Text> texts;
  double height = 0.0;
};

// Texts that do not fit inside their piece, set below the strip in rows that
// keep them apart.
class RowsBelow {
 public:
  RowsBelow(double left, double right) : left_(left), right_(right) {}
  // Places the text centred under x if a row has room; false otherwise.
  bool Place(const std::string& text, double x, double y1, std::vector<Text>& out) {
    const double w = TextWidth(text, kTextSize);
    const double x0 = std::clamp(x - w / 2, left_, std::max(left_, right_ - w));
    for (size_t r = 0; r < kMaxLabelRows; ++r) {
      if (r == ends_.size()) ends_.push_back(-1e300);
      if (ends_[r] + 6 > x0) continue;
      ends_[r] = x0 + w;
      out.push_back({{x0, y1 + kRowHeight * double(r + 1) - 2}, text, TextAnchor::kStart, kTextSize, false});
      return true;
    }
    return false;
  }
  double Height() const { return ends_.empty() ? 0.0 : kRowHeight * double(ends_.size()) + 4; }

 private:
  double left_, right_;
  std::vector<double> ends_;
};

GroupLayout LayoutGroup(const Plan& plan, const std::vector<int>& group, double scale, const DiagramOptions& options) {
  GroupLayout g;
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  const double m = options.margin;
  const int b = group.front();
  const PlanBar& bar = plan.bars[static_cast<size_t>(b)];
  auto add = [&g](Shape s, std::string key = {}) {
    g.shapes.push_back(std::move(s));
    g.keys.push_back(std::move(key));
  };

  std::string caption = "Bar " + std::to_string(b + 1);
  if (group.size() > 1) caption += " x" + std::to_string(group.size());
  // SVG collapses runs of blanks, so the parts are set apart by dots.
  caption += " \u00B7 " + L(bar.stock_length);
  if (!bar.stock_label.empty()) caption += " " + bar.stock_label;
  caption += bar.reusable ? " \u00B7 offcut " + M(bar.waste) + " (keep)" : " \u00B7 scrap " + M(bar.waste);
  double y = options.bar_gap - 8;
  g.texts.push_back({{m, y}, caption, TextAnchor::kStart, kTextSize, true});
  y += 6;
  const double y0 = y;
  const double y1 = y + options.bar_height;
  const double x0 = m;
  const double xe = x0 + bar.stock_length * scale;
  RowsBelow below(m, options.width - m);

  Shape strip = Quad(ShapeKind::kBar, x0, xe, xe, x0, y0, y1, b);
  strip.tooltip = "bar " + std::to_string(b + 1) + ": " + L(bar.stock_length);
  add(strip);
  if (plan.trim > 0) {
    const double xt = x0 + plan.trim * scale;
    Shape t = Quad(ShapeKind::kTrim, x0, xt, xt, x0, y0, y1, b);
    t.tooltip = "trim " + L(plan.trim);
    add(t);
  }

  // The mitre's horizontal run across the strip: to scale when the profile
  // height is known, otherwise drawn at the strip's own height.
  const double rise = plan.profile_height > 0 ? plan.profile_height * scale : options.bar_height;
  auto run = [rise](double angle) {
    if (std::fabs(angle - 90.0) < 1e-9) return 0.0;
    return rise / std::tan(DegToRad(angle));
  };
  const double middle = (y0 + y1) / 2 + kTextSize * 0.35;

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
      Shape kerf = Quad(ShapeKind::kKerf, previous_trail.bottom, lead.bottom, lead.top, previous_trail.top, y0, y1, b);
      kerf.tooltip = "saw cut " + M(p.kerf_before);
      if (lead.bottom > previous_trail.bottom + 1e-9 || lead.top > previous_trail.top + 1e-9) add(kerf);
    }
    Shape piece = Quad(ShapeKind::kPiece, lead.bottom, trail.bottom, trail.top, lead.top, y0, y1, b);
    piece.piece = static_cast<int>(k);
    piece.tooltip = (p.label.empty() ? std::string() : p.label + ": ") + L(p.length) + ", cuts " +
                    DescribeCuts(p.angle1, p.angle2);
    add(piece, LegendKey(p));
    previous_trail = trail;

    // The label inside the narrower side of the piece when it fits; what
    // does not fit goes below the strip.
    const double fit = std::min(trail.top - lead.top, trail.bottom - lead.bottom) - 4;
    const std::string length = L(p.length);
    const std::string full = p.label.empty() ? length : p.label + " " + length;
    const double centre = (xs + xend) / 2;
    if (TextWidth(full, kTextSize) <= fit) {
      labels.push_back({{centre, middle}, full, TextAnchor::kMiddle, kTextSize, false});
    } else if (TextWidth(length, kTextSize) <= fit) {
      labels.push_back({{centre, middle}, length, TextAnchor::kMiddle, kTextSize, false});
      if (!p.label.empty()) below.Place(p.label, centre, y1, labels);
    } else if (!below.Place(full, centre, y1, labels)) {
      below.Place(length, centre, y1, labels);
    }
  }

  // After the last piece: the final cut up to the leftover, then the leftover.
  const double xw = std::max(xe - bar.waste * scale, std::max(previous_trail.bottom, previous_trail.top));
  if (!bar.pieces.empty() && (xw > previous_trail.bottom + 1e-9 || xw > previous_trail.top + 1e-9)) {
    Shape end = Quad(ShapeKind::kKerf, previous_trail.bottom, xw, xw, previous_trail.top, y0, y1, b);
    end.tooltip = "end cut";
    add(end);
  }
  if (bar.waste > 0 && xe > xw) {
    Shape left = Quad(bar.reusable ? ShapeKind::kOffcut : ShapeKind::kScrap, xw, xe, xe, xw, y0, y1, b);
    left.tooltip = (bar.reusable ? "offcut " : "scrap ") + M(bar.waste);
    add(left);
    const std::string t = M(bar.waste);
    if (TextWidth(t, kTextSize) <= xe - xw - 4)
      labels.push_back({{(xw + xe) / 2, middle}, t, TextAnchor::kMiddle, kTextSize, false});
    else
      below.Place(t, (xw + xe) / 2, y1, labels);
  }
  g.texts.insert(g.texts.end(), labels.begin(), labels.end());
  g.height = y1 + below.Height();
  return g;
}

void Translate(GroupLayout& g, double dy) {
  for (Shape& s : g.shapes)
    for (Point& p : s.polygon) p.y += dy;
  for (Text& t : g.texts) t.at.y += dy;
}

// The legend's entries in rows across the page: a swatch, then the label.
// Returns the height used; with `out` null it only measures.
double LayoutLegend(const std::vector<LegendEntry>& legend, double top, const DiagramOptions& options,
                    Diagram* out) {
  if (legend.empty()) return 0.0;
  const double m = options.margin;
  double x = m;
  double y = top;
  for (const LegendEntry& e : legend) {
    const double w = 14 + TextWidth(e.label, kTextSize) + 14;
    if (x > m && x + w > options.width - m) {
      x = m;
      y += kLegendRow;
    }
    if (out) {
      Shape swatch = Quad(ShapeKind::kSwatch, x, x + 10, x + 10, x, y + 2, y + 12, -1);
      swatch.color = e.color;
      swatch.tooltip = e.label;
      out->shapes.push_back(swatch);
      out->texts.push_back({{x + 14, y + 11}, e.label, TextAnchor::kStart, kTextSize, false});
    }
    x += w;
  }
  return y + kLegendRow + 6 - top;
}

// The header texts of a page; returns where the legend starts.
double LayoutHeader(const Plan& plan, const DiagramOptions& options, int page, int pages, Diagram* out) {
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  const double m = options.margin;
  std::string title = "Cutting plan" + (plan.name.empty() ? std::string() : " for " + plan.name);
  const int total = options.document_pages > 0 ? options.document_pages : pages;
  if (total > 1) title += " (page " + std::to_string(page + options.first_page - 1) + " of " + std::to_string(total) + ")";
  std::vector<std::string> lines;
  if (page == 1) {
    std::string summary = DescribePrecision(style) + "; " +
                          CountOf(static_cast<int64_t>(plan.bars.size()), "bar", "bars") + ", stock " +
                          L(double(plan.stock_used)) + ", scrap " + M(plan.scrap_length) + " (" +
                          FormatPercent(plan.waste_percent) + " %)";
    if (plan.offcut_length > 0) summary += ", offcuts kept " + M(plan.offcut_length);
    summary += ", kerf " + L(plan.kerf);
    if (plan.profile_height > 0) summary += ", profile height " + L(plan.profile_height);
    if (plan.trim > 0) summary += ", trim " + L(plan.trim);
    summary += ", " + std::to_string(plan.unplaced.size()) + " unplaced";
    lines.push_back(summary);
    // The proven lower bound: how far the plan can at most be from the best.
    if (std::string bound = DescribeBound(plan); !bound.empty()) lines.push_back(bound);
    if (std::string proof = DescribeOptimality(plan); !proof.empty()) lines.push_back(proof);
    if (!options.note.empty()) lines.push_back(options.note);
  }
  if (out) {
    out->header = title;
    out->texts.push_back({{m, m + kHeaderSize}, title, TextAnchor::kStart, kHeaderSize, true});
  }
  double y = m + kHeaderSize + 4;
  for (const std::string& line : lines) {
    y += kTextSize + 6;
    if (out) out->texts.push_back({{m, y}, line, TextAnchor::kStart, kTextSize, false});
  }
  return y + 10;
}

struct PageBars {
  std::vector<size_t> groups;          // indices into the groups
  std::vector<LegendEntry> legend;
  std::map<std::string, int> colors;   // legend key -> colour
};

void AddKeys(PageBars& page, const GroupLayout& g) {
  for (const std::string& key : g.keys) {
    if (key.empty() || page.colors.count(key)) continue;
    const int color = static_cast<int>(page.legend.size());
    page.colors.emplace(key, color);
    page.legend.push_back({key, color});
  }
}

std::vector<std::string> UnplacedLines(const Plan& plan) {
  // Pieces of one cut-list line are listed once with their count.
  std::vector<std::string> out;
  for (const UnplacedRun& run : UnplacedRuns(plan)) {
    const UnplacedPiece& u = *run.piece;
    std::string line = PrintLength(StyleOf(plan), u.length) + "  " + DescribeCuts(u.angle1, u.angle2);
    if (run.count > 1) line += "  x" + std::to_string(run.count);
    if (!u.label.empty()) line += "  " + u.label;
    out.push_back(line);
  }
  return out;
}

}  // namespace

std::vector<Diagram> LayoutDiagramPages(const Plan& plan, const DiagramOptions& options) {
  int32_t longest = 1;
  for (const PlanBar& bar : plan.bars) longest = std::max(longest, bar.stock_length);
  const double usable = std::max(options.width - 2 * options.margin, 10.0);
  const double scale = usable / longest;

  std::vector<std::vector<int>> groups;
  if (options.group_identical) {
    groups = GroupIdenticalBars(plan);
  } else {
    for (size_t b = 0; b < plan.bars.size(); ++b) groups.push_back({static_cast<int>(b)});
  }
  std::vector<GroupLayout> laid;
  for (const std::vector<int>& group : groups) laid.push_back(LayoutGroup(plan, group, scale, options));
  const std::vector<std::string> unplaced = UnplacedLines(plan);
  const double unplaced_height = unplaced.empty() ? 0.0 : 28 + 16 * double(unplaced.size());

  // Whole bars to a page while the page, its header and its legend fit. The
  // header of a later page is its title alone.
  const double limit = options.page_height > 0 ? options.page_height : 1e300;
  const double first_header = LayoutHeader(plan, options, 1, 1, nullptr);
  const double later_header = LayoutHeader(plan, options, 2, 2, nullptr);
  // Colours follow the labels across pages while the chosen colours suffice
  // for all of them; beyond that each page numbers its own labels from the
  // first colour on, so that the colours within a page stay far apart.
  PageBars all;
  for (const GroupLayout& g : laid) AddKeys(all, g);
  const bool global = all.legend.size() <= kChosenColors;
  std::vector<PageBars> pages(1);
  double bars_height = 0.0;
  for (size_t k = 0; k < laid.size(); ++k) {
    PageBars trial = pages.back();
    AddKeys(trial, laid[k]);
    const double header = pages.size() == 1 ? first_header : later_header;
    const double needed = header + LayoutLegend(trial.legend, 0, options, nullptr) + bars_height + laid[k].height +
                          options.margin;
    if (!pages.back().groups.empty() && needed > limit) {
      pages.emplace_back();
      bars_height = 0.0;
      trial = PageBars{};
      AddKeys(trial, laid[k]);
    }
    trial.groups.push_back(k);
    pages.back() = std::move(trial);
    bars_height += laid[k].height;
  }
  {
    const PageBars& last = pages.back();
    const double header = pages.size() == 1 ? first_header : later_header;
    if (!last.groups.empty() && header + LayoutLegend(last.legend, 0, options, nullptr) + bars_height +
                                        unplaced_height + options.margin > limit)
      pages.emplace_back();
  }

  std::vector<Diagram> out;
  const int count = static_cast<int>(pages.size());
  for (int n = 0; n < count; ++n) {
    const PageBars& page = pages[static_cast<size_t>(n)];
    Diagram d;
    d.width = options.width;
    d.page = n + 1;
    d.pages = count;
    d.legend = page.legend;
    if (global)
      for (LegendEntry& e : d.legend) e.color = all.colors.at(e.label);
    double y = LayoutHeader(plan, options, n + 1, count, &d);
    y += LayoutLegend(d.legend, y, options, &d);  // the colours the bars below get
    for (size_t k : page.groups) {
      GroupLayout g = laid[k];
      Translate(g, y);
      for (size_t s = 0; s < g.shapes.size(); ++s) {
        if (!g.keys[s].empty()) g.shapes[s].color = (global ? all : page).colors.at(g.keys[s]);
        d.shapes.push_back(std::move(g.shapes[s]));
      }
      d.texts.insert(d.texts.end(), g.texts.begin(), g.texts.end());
      y += g.height;
    }
    if (n + 1 == count && !unplaced.empty()) {
      y += 28;
      d.texts.push_back({{options.margin, y}, "Unplaced pieces (" + std::to_string(plan.unplaced.size()) + ")",
                         TextAnchor::kStart, kTextSize, true});
      for (const std::string& line : unplaced) {
        d.unplaced.push_back(line);
        y += 16;
        d.texts.push_back({{options.margin + 12, y}, line, TextAnchor::kStart, kTextSize, false});
      }
    }
    d.height = y + options.margin;
    out.push_back(std::move(d));
  }
  return out;
}

Diagram LayoutDiagram(const Plan& plan, const DiagramOptions& options) {
  DiagramOptions one = options;
  one.page_height = 0.0;
  return std::move(LayoutDiagramPages(plan, one).front());
}

uint32_t LegendColor(int index) {
  const size_t n = std::size(kChosen);
  if (index >= 0 && static_cast<size_t>(index) < n) return kChosen[index];
  // Beyond the chosen ones: hues a golden angle apart at three lightnesses,
  // light enough for black text.
  const int k = std::max(index, 0) - static_cast<int>(n);
  const double hue = std::fmod(double(k) * 137.50776405, 360.0) / 60.0;
  const double light = 0.78 - 0.08 * double(k % 3);
  const double chroma = (1 - std::fabs(2 * light - 1)) * 0.55;
  const double x = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const double base = light - chroma / 2;
  const auto byte = [base](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v + base, 0.0, 1.0) * 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

uint32_t ShapeFill(const Shape& shape) {
  switch (shape.kind) {
    case ShapeKind::kBar: return 0xF7F7F7;
    case ShapeKind::kTrim: return 0x7F7F7F;
    case ShapeKind::kPiece:
    case ShapeKind::kSwatch: return LegendColor(shape.color);
    case ShapeKind::kKerf: return 0xC0392B;
    case ShapeKind::kOffcut: return 0x6FBF73;
    case ShapeKind::kScrap: return 0xD9D9D9;
  }
  return 0xFFFFFF;
}

uint32_t ShapeStroke(const Shape& shape) {
  switch (shape.kind) {
    case ShapeKind::kKerf: return 0x8E2A20;
    case ShapeKind::kPiece:
    case ShapeKind::kSwatch: return 0x333333;
    default: return 0x666666;
  }
}

}  // namespace segra::io
