#include "sheets.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "diagram.h"
#include "offcuts.h"
#include "purchase.h"
#include "saw_list.h"

namespace segra::pdf {

namespace {

constexpr double kMargin = 36.0;      // half an inch
constexpr double kListSize = 8.0;     // the lists' monospaced font
constexpr double kListLine = 10.0;

struct PageSize {
  double width;
  double height;
};

PageSize Size(Paper paper) { return paper == Paper::kLetter ? PageSize{612, 792} : PageSize{595.28, 841.89}; }

void SetColor(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void DrawDiagram(cairo_t* cr, const io::Diagram& d) {
  cairo_set_line_width(cr, 0.5);
  for (const io::Shape& s : d.shapes) {
    if (s.polygon.size() < 3) continue;
    cairo_move_to(cr, s.polygon[0].x, s.polygon[0].y);
    for (size_t k = 1; k < s.polygon.size(); ++k) cairo_line_to(cr, s.polygon[k].x, s.polygon[k].y);
    cairo_close_path(cr);
    SetColor(cr, io::ShapeFill(s));
    cairo_fill_preserve(cr);
    SetColor(cr, io::ShapeStroke(s));
    cairo_stroke(cr);
  }
  SetColor(cr, io::kTextColor);
  for (const io::Text& t : d.texts) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, t.size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, t.text.c_str(), &e);
    // A line wider than the room the page leaves it (a long header on A4) is
    // set smaller rather than cut off at the paper's edge.
    const double room = t.anchor == io::TextAnchor::kStart ? d.width - t.at.x
                        : t.anchor == io::TextAnchor::kEnd ? t.at.x
                                                            : 2 * std::min(t.at.x, d.width - t.at.x);
    if (e.x_advance > room && room > 0) {
      cairo_set_font_size(cr, t.size * room / e.x_advance);
      cairo_text_extents(cr, t.text.c_str(), &e);
    }
    double x = t.at.x;
    if (t.anchor == io::TextAnchor::kMiddle) x -= e.x_advance / 2;
    if (t.anchor == io::TextAnchor::kEnd) x -= e.x_advance;
    cairo_move_to(cr, x, t.at.y);
    cairo_show_text(cr, t.text.c_str());
  }
}

// Lines of monospaced text flowing over as many pages as they need; a line
// that starts a list is set in bold.
class ListPages {
 public:
  ListPages(cairo_t* cr, PageSize size) : cr_(cr), size_(size) {}
  void Add(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      Line(line, first);
      first = false;
    }
    Line("", false);
  }
  void Finish() {
    if (y_ > 0) cairo_show_page(cr_);
  }

 private:
  void Line(const std::string& line, bool bold) {
    if (y_ == 0) {
      y_ = kMargin + kListLine;
    } else if (y_ + kListLine > size_.height - kMargin) {
      cairo_show_page(cr_);
      y_ = kMargin + kListLine;
    }
    if (!line.empty()) {
      cairo_select_font_face(cr_, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                             bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr_, bold ? kListSize + 2 : kListSize);
      SetColor(cr_, io::kTextColor);
      cairo_move_to(cr_, kMargin, y_);
      cairo_show_text(cr_, line.c_str());
    }
    y_ += bold ? kListLine + 4 : kListLine;
  }

  cairo_t* cr_;
  PageSize size_;
  double y_ = 0;
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WritePlanPdf(const io::Plan& plan, const SheetOptions& options, std::string& pdf, std::string& why) {
  const PageSize size = Size(options.paper);
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &bytes, size.width, size.height);
  const std::string title = "Cutting plan" + (plan.name.empty() ? std::string() : " for " + plan.name);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "segra");
  cairo_t* cr = cairo_create(surface);

  io::DiagramOptions layout;
  layout.width = size.width - 2 * kMargin;
  layout.margin = 0;
  layout.bar_height = 24;
  layout.bar_gap = 28;
  layout.page_height = size.height - 2 * kMargin;
  if (!options.date.empty()) layout.note = "printed " + options.date;
  for (const io::Diagram& page : io::LayoutDiagramPages(plan, layout)) {
    cairo_save(cr);
    cairo_translate(cr, kMargin, kMargin);
    DrawDiagram(cr, page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  ListPages lists(cr, size);
  lists.Add(io::PurchaseListText(plan));
  lists.Add(io::SawListText(plan));
  lists.Add(io::OffcutListText(plan));
  lists.Finish();

  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    why = std::string("the PDF could not be drawn: ") + cairo_status_to_string(status);
    return false;
  }
  pdf = std::move(bytes);
  return true;
}

}  // namespace segra::pdf
