#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <istream>
#include <iterator>

namespace segra::io {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five the code page leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void Append(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

enum class Utf16 { kNo, kLittleEndian, kBigEndian };

// UTF-16 by its byte order mark (dropped from `text`), or by the zero bytes
// that ASCII characters leave in every other place: a list's header and
// numbers are ASCII, and no text file of ours holds a zero byte otherwise.
Utf16 FindUtf16(std::string_view& text) {
  if (text.starts_with("\xFF\xFE")) return text.remove_prefix(2), Utf16::kLittleEndian;
  if (text.starts_with("\xFE\xFF")) return text.remove_prefix(2), Utf16::kBigEndian;
  const size_t n = std::min<size_t>(text.size() & ~size_t{1}, 256);
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == '\0') ++(i % 2 ? odd : even);
  if (n >= 4 && odd * 2 >= n / 2 && even * 4 <= odd) return Utf16::kLittleEndian;
  if (n >= 4 && even * 2 >= n / 2 && odd * 4 <= even) return Utf16::kBigEndian;
  return Utf16::kNo;
}

std::string FromUtf16(std::string_view text, Utf16 order) {
  const auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
    return order == Utf16::kLittleEndian ? a | (b << 8) : (a << 8) | b;
  };
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // half a pair
    }
    Append(out, c);
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) length = 3, low = 0xA0;
    else if (c == 0xED) length = 3, high = 0x9F;  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) length = 3;
    else if (c == 0xF0) length = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else if (c == 0xF4) length = 4, high = 0x8F;  // nothing past U+10FFFF
    else return false;
    if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string AsUtf8(std::string_view text) {
  if (IsUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (c < 0xA0) Append(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD);
    else Append(out, c);  // Latin-1 and Windows-1252 agree from 0xA0 on
  }
  return out;
}

bool ReadText(std::istream& in, std::string& text) {
  if (!in) return false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;  // a directory read through a file stream throws on some libraries
  }
  if (in.bad()) return false;
  std::string_view view(text);
  if (const Utf16 order = FindUtf16(view); order != Utf16::kNo) text = FromUtf16(view, order);
  return true;
}

}  // namespace segra::io
