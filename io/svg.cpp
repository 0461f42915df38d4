// The cutting diagram as SVG.
#include <cstdio>
#include <ostream>
#include <sstream>

#include "diagram.h"
#include "formats.h"
#include "text_table.h"
#include "utf8.h"

namespace segra::io {

namespace {

// Text as XML 1.0 character data: valid UTF-8 (see AsUtf8), markup escaped,
// and the characters XML does not allow (controls but the tab, U+FFFE,
// U+FFFF) left out.
std::string Escape(const std::string& text) {
  // Made valid first, so the byte tests below meet only whole UTF-8 sequences.
  const std::string s = AsUtf8(text);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // U+FFFE and U+FFFF are the bytes EF BF BE and EF BF BF. The size test comes before the
        // third byte is read.
        if (s.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < s.size() &&
            (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
          // Together with the loop's own step this passes over all three bytes.
          i += 2;
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
          // Bytes of multi-byte characters pass because the test is unsigned; as signed chars they
          // would be negative and be dropped. Line breaks are left out with the other controls.
          out += c;
        }
    }
  }
  return out;
}

std::string Num(double v) { return FormatShort(v); }

std::string Color(uint32_t rgb) {
  // Exactly enough for '#', six digits and the closing zero. The mask keeps the number to six
  // digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFFu);
  return buf;
}

}  // namespace

void WritePlanSvg(std::ostream& out, const Plan& plan) { WriteDiagramSvg(out, LayoutDiagram(plan)); }

// Each string is a complete SVG document of its own, with its own header and title, in page order.
std::vector<std::string> PlanSvgPages(const Plan& plan, double page_height) {
  DiagramOptions options;
  options.page_height = page_height;
  std::vector<std::string> out;
  for (const Diagram& page : LayoutDiagramPages(plan, options)) {
    std::ostringstream text;
    WriteDiagramSvg(text, page);
    out.push_back(text.str());
  }
  return out;
}

// SVG paints in document order: the white background first, then the shapes in the order the
// layout lists them, then the texts, so that no shape covers a label.
void WriteDiagramSvg(std::ostream& out, const Diagram& d) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(d.width) << "\" height=\""
      << Num(d.height) << "\" viewBox=\"0 0 " << Num(d.width) << ' ' << Num(d.height) << "\">\n"
      << "<title>" << Escape(d.header) << "</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
  for (const Shape& s : d.shapes) {
    // The class lets a style sheet or script pick out shapes by kind. Any kind not named here
    // comes out as "scrap", so a new ShapeKind needs its own branch.
    out << "<polygon class=\"" << (s.kind == ShapeKind::kBar      ? "bar"
                                   : s.kind == ShapeKind::kTrim   ? "trim"
                                   : s.kind == ShapeKind::kPiece  ? "piece"
                                   : s.kind == ShapeKind::kKerf   ? "kerf"
                                   : s.kind == ShapeKind::kOffcut ? "offcut"
                                   : s.kind == ShapeKind::kSwatch ? "swatch"
                                                                  : "scrap")
        << "\" points=\"";
    for (size_t k = 0; k < s.polygon.size(); ++k)
      out << (k ? " " : "") << Num(s.polygon[k].x) << ',' << Num(s.polygon[k].y);
    out << "\" fill=\"" << Color(ShapeFill(s)) << "\" stroke=\"" << Color(ShapeStroke(s))
        << "\" stroke-width=\"0.6\">";
    // The title has to be a child of the polygon for viewers to show it as that shape's tooltip,
    // hence the separate closing tag.
    if (!s.tooltip.empty()) out << "<title>" << Escape(s.tooltip) << "</title>";
    out << "</polygon>\n";
  }
  for (const Text& t : d.texts) {
    // The y coordinate is the text's baseline, not its top.
    out << "<text x=\"" << Num(t.at.x) << "\" y=\"" << Num(t.at.y) << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\""
        << Num(t.size) << "\"" << (t.bold ? " font-weight=\"bold\"" : "")
        << (t.anchor == TextAnchor::kMiddle ? " text-anchor=\"middle\""
            : t.anchor == TextAnchor::kEnd  ? " text-anchor=\"end\""
                                            : "")
        << " fill=\"" << Color(kTextColor) << "\">" << Escape(t.text) << "</text>\n";
  }
  out << "</svg>\n";
}

}  // namespace segra::io
