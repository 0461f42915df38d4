#pragma once
// The JSON reader behind the job and plan files (not installed).
//
// Every value and key keeps the line it starts on, for messages. Nesting
// deeper than the caller's format uses is refused as soon as it opens, so the
// reader's memory and recursion stay in proportion to the file. Numbers keep
// their text as written, so that decimals are read exactly. Strings that are
// not valid UTF-8 are read as Windows-1252 (see utf8.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace segra::io::json_document {

struct Member;

struct Value {
  enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  int line = 0;
  std::string text;             // a string's content, or a number's text
  std::vector<Value> items;     // an array's elements
  std::vector<Member> members;  // an object's members, in file order

  bool is_object() const { return kind == Kind::kObject; }
  bool is_array() const { return kind == Kind::kArray; }
  bool is_string() const { return kind == Kind::kString; }
  bool is_number() const { return kind == Kind::kNumber; }
  bool is_boolean() const { return kind == Kind::kBool; }
  bool is_null() const { return kind == Kind::kNull; }
  // The member of that key (the first when given twice), or null.
  const Value* Find(std::string_view key) const;
};

struct Member {
  std::string key;
  int line = 0;
  Value value;
};

// Parses a whole document whose containers nest at most `max_depth` deep (the
// outermost object or array counts 1). False with the line and the reason
// ("invalid JSON: ...") on malformed text.
bool Parse(std::string_view text, int max_depth, Value& root, int& error_line, std::string& why);

}  // namespace segra::io::json_document
