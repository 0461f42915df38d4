#include "float_text.h"

namespace segrademo {

QString FloatText(double value, const QLocale& locale) {
  QLocale plain = locale;
  // Group separators would turn a waste of 1234 into "1,234", which reads as
  // a fraction in half of the world's locales.
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  return plain.toString(value, 'g', 15);
}

}  // namespace segrademo
