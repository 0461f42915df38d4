#pragma once
// The plan as printable sheets: a PDF document whose first page has the
// header (job, date, totals), then the cutting diagram over as many pages as
// it needs (each with its legend), then the purchase list, the saw list and
// the offcut list. Drawn with cairo, which writes correct PDF with embedded
// fonts; the library is kept apart from segra_io so that the formats build
// without it (the browser build).

#include <string>

#include "plan.h"

namespace segra::pdf {

enum class Paper { kA4, kLetter };

struct SheetOptions {
  Paper paper = Paper::kA4;
  std::string date;  // printed in the header, e.g. "2026-12-15"; left out when empty
};

// The document as bytes; false with the reason when cairo fails.
bool WritePlanPdf(const io::Plan& plan, const SheetOptions& options, std::string& pdf, std::string& why);

}  // namespace segra::pdf
