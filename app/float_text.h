#pragma once

#include <QLocale>
#include <QString>

namespace segrademo {

// A double as the demo lists it: general format, at most 15 significant
// digits, no trailing zeros, the locale's decimal separator and no digit
// grouping (90.0 -> "90", 1.5 -> "1.5", or "1,5" in a German locale).
QString FloatText(double value, const QLocale& locale = QLocale());

}  // namespace segrademo
