#pragma once
// Text of labels and names as UTF-8 (not installed). Spreadsheets on Windows
// save lists in Windows-1252; such text is not valid UTF-8 and is converted
// instead of being refused, so that every writer can emit valid UTF-8.

#include <iosfwd>
#include <string>
#include <string_view>

namespace segra::io {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

// The text unchanged when it is valid UTF-8, otherwise read as Windows-1252
// and converted (the five bytes that code page leaves undefined become U+FFFD).
std::string AsUtf8(std::string_view text);

// A whole input file as text; false when it cannot be read (a directory, a
// read error), never an exception. Text in UTF-16, as some spreadsheets and
// Windows editors save "Unicode text", is converted to UTF-8: with its byte
// order mark, or without one when every other byte of its start is zero.
bool ReadText(std::istream& in, std::string& text);

}  // namespace segra::io
