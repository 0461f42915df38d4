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
constexpr double kTitleSize = 15.0;   // the page title, as the diagram's header
constexpr double kTitleGap = 12.0;    // below it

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

// The lists (purchase, saw, offcuts) as lines of monospaced text; the first
// line of a list is its title, set in bold.
struct ListLine {
  std::string text;
  bool bold = false;
};
using ListPage = std::vector<ListLine>;

double Height(const ListLine& line) { return line.bold ? kListLine + 4 : kListLine; }

// A list's lines in blocks, as its blank lines part them: a bar of the saw
// list, the purchase table with its totals.
std::vector<std::vector<ListLine>> Blocks(const std::string& text) {
  std::vector<std::vector<ListLine>> blocks(1);
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    blocks.back().push_back({line, first});
    first = false;
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

// The lists over pages of `room` points each: a block that does not fit the
// rest of a page starts the next one when it fits a page at all; a page that
// goes on with a list repeats its title.
std::vector<ListPage> PaginateLists(const std::vector<std::string>& lists, double room) {
  std::vector<ListPage> pages(1);
  double used = 0;
  const auto put = [&](const ListLine& line) {
    pages.back().push_back(line);
    used += Height(line);
  };
  const auto fresh = [&](const std::string& title) {
    pages.emplace_back();
    used = 0;
    if (!title.empty()) put({title + " (continued)", true});
  };
  for (const std::string& text : lists) {
    const std::vector<std::vector<ListLine>> blocks = Blocks(text);
    const std::string title = blocks.empty() ? "" : blocks.front().front().text;
    for (size_t b = 0; b < blocks.size(); ++b) {
      double height = 0;
      for (const ListLine& line : blocks[b]) height += Height(line);
      const std::string repeat = b == 0 ? "" : title;
      const double fresh_room = room - (repeat.empty() ? 0 : kListLine + 4);
      if (!pages.back().empty() && used + kListLine + height > room && height <= fresh_room) {
        fresh(repeat);
      } else if (!pages.back().empty()) {
        put({"", false});
      }
      for (const ListLine& line : blocks[b]) {
        if (!pages.back().empty() && used + Height(line) > room) fresh(title);
        put(line);
      }
    }
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

// The page's title as the diagram pages have it, then its lines.
void DrawListPage(cairo_t* cr, const ListPage& page, const std::string& title, double width) {
  SetColor(cr, io::kTextColor);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, kTitleSize);
  cairo_text_extents_t e;
  cairo_text_extents(cr, title.c_str(), &e);
  if (e.x_advance > width) cairo_set_font_size(cr, kTitleSize * width / e.x_advance);  // a long job name
  cairo_move_to(cr, kMargin, kMargin + kTitleSize);
  cairo_show_text(cr, title.c_str());
  double y = kMargin + kTitleSize + kTitleGap;
  for (const ListLine& line : page) {
    y += Height(line);
    if (line.text.empty()) continue;
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           line.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, line.bold ? kListSize + 2 : kListSize);
    cairo_move_to(cr, kMargin, y);
    cairo_show_text(cr, line.text.c_str());
  }
  cairo_show_page(cr);
}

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
  // Every page is numbered within the whole document, so the lists are laid
  // out before anything is drawn.
  const size_t diagram_pages = io::LayoutDiagramPages(plan, layout).size();
  const std::vector<ListPage> list_pages =
      PaginateLists({io::PurchaseListText(plan), io::SawListText(plan), io::OffcutListText(plan)},
                    size.height - 2 * kMargin - kTitleSize - kTitleGap);
  const size_t total = diagram_pages + list_pages.size();
  layout.document_pages = static_cast<int>(total);
  for (const io::Diagram& page : io::LayoutDiagramPages(plan, layout)) {
    cairo_save(cr);
    cairo_translate(cr, kMargin, kMargin);
    DrawDiagram(cr, page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  for (size_t k = 0; k < list_pages.size(); ++k)
    DrawListPage(cr, list_pages[k],
                 title + " (page " + std::to_string(diagram_pages + k + 1) + " of " + std::to_string(total) + ")",
                 size.width - 2 * kMargin);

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
