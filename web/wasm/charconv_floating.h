#pragma once
// std::to_chars and std::from_chars for double, for the WebAssembly build only.
//
// The C++ library of Debian's Emscripten (libc++ 14) has the integer forms but
// not the floating-point ones, which segra_io uses to write lengths and parse
// numbers without the locale. This header is included before every source of
// the WebAssembly build and adds them when the library lacks them
// (__cpp_lib_to_chars unset), built on printf and strtod of Emscripten's C
// library, which round correctly and have no locale but "C". The helpers are
// compiled everywhere, so that the native tests hold them against the real
// thing.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <version>

namespace segra_web_charconv {

// The shortest decimal digits that read back to v (finite, > 0) and the
// power of ten of the first: v = d.ddd x 10^exponent.
inline std::string ShortestDigits(double v, int& exponent) {
  char buf[48];
  for (int precision = 0; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// v (finite, > 0) in fixed notation from its shortest digits; a whole number
// is written exactly, as the standard library does past 2^53.
inline std::string Fixed(double v, const std::string& digits, int exponent) {
  const int n = static_cast<int>(digits.size());
  if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  if (n - 1 <= exponent) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  return digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
}

inline std::string Scientific(const std::string& digits, int exponent) {
  std::string out = digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return out + e;
}

// The shortest form that reads back. `plain` is to_chars without a format:
// fixed or scientific, whichever is shorter (fixed on a tie); the general
// format chooses as printf's %g does at its default precision of 6.
inline std::string Shortest(double v, std::chars_format format, bool plain = false) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  const std::string sign = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return sign + "inf";
  if (v == 0) return sign + (format == std::chars_format::scientific ? "0e+00" : "0");
  int exponent = 0;
  const std::string digits = ShortestDigits(std::fabs(v), exponent);
  const std::string fixed = Fixed(std::fabs(v), digits, exponent);
  const std::string scientific = Scientific(digits, exponent);
  if (format == std::chars_format::fixed) return sign + fixed;
  if (format == std::chars_format::scientific) return sign + scientific;
  if (plain) return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
  return sign + (exponent < -4 || exponent >= 6 ? scientific : fixed);
}

inline std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (text.size() > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

inline std::to_chars_result ToChars(char* first, char* last, double value) {
  return Put(first, last, Shortest(value, std::chars_format::general, true));
}

inline std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format) {
  return Put(first, last, Shortest(value, format));
}

inline std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
  using std::chars_format;
  const char* pattern = format == chars_format::fixed        ? "%.*f"
                        : format == chars_format::scientific ? "%.*e"
                                                             : "%.*g";
  const int n = std::snprintf(nullptr, 0, pattern, precision, value);
  std::string text(static_cast<size_t>(n < 0 ? 0 : n) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, precision, value);
  text.pop_back();
  return Put(first, last, text);
}

// The general format only: an optional '-', then digits with an optional
// point and exponent, or inf, infinity or nan; no blanks, no '+', no hex.
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  using std::errc;
  const char* p = first;
  if (p < last && *p == '-') ++p;
  const auto word = [&](const char* w) {
    const size_t n = std::strlen(w);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t k = 0; k < n; ++k)
      if ((p[k] | 0x20) != w[k]) return false;
    return true;
  };
  const char* end = p;
  if (word("infinity")) end = p + 8;
  else if (word("inf")) end = p + 3;
  else if (word("nan")) end = p + 3;
  else {
    const auto digits = [&](const char*& q) {
      const char* start = q;
      while (q < last && *q >= '0' && *q <= '9') ++q;
      return q - start;
    };
    const char* q = p;
    long count = digits(q);
    if (q < last && *q == '.') {
      ++q;
      count += digits(q);
    }
    if (count == 0) return {first, errc::invalid_argument};
    end = q;
    if (q < last && (*q == 'e' || *q == 'E')) {
      const char* e = q + 1;
      if (e < last && (*e == '+' || *e == '-')) ++e;
      if (digits(e) > 0) end = e;
    }
  }
  if (end == p) return {first, errc::invalid_argument};
  const std::string text(first, end);
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, errc::result_out_of_range};
  value = v;
  return {end, errc()};
}

}  // namespace segra_web_charconv

#if !defined(__cpp_lib_to_chars)
namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return segra_web_charconv::ToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  return segra_web_charconv::ToChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  return segra_web_charconv::ToChars(first, last, value, format, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return segra_web_charconv::FromChars(first, last, value);
}

}  // namespace std
#endif
