/*
 * Reads a JSON text in one forward pass by recursive descent: Parse resets the caller's tree and
 * hands it to a Parser, whose methods fill it value by value. They share one cursor and one line
 * counter, and each leaves the cursor just past what it consumed. The first error anywhere ends
 * the parse through a private exception that Run turns into false, a line and a reason. On failure
 * the tree keeps what was read before the error, so it is a whole document only after true.
 */
#include "json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "utf8.h"

namespace segra::io::json_document {

// Scans in file order, so a duplicate key later in the object is never seen. Values that are not
// objects have no members and give null. The pointer leads into members and is good only while
// that vector is unchanged.
const Value* Value::Find(std::string_view key) const {
  for (const Member& m : members)
    if (m.key == key) return &m.value;
  return nullptr;
}

namespace {

// Carries nothing: the reason waits in why_ and the line in line_ while the throw unwinds the
// nested calls up to Run.
struct Failed {};

class Parser {
 public:
  Parser(std::string_view text, int max_depth) : s_(text), max_depth_(max_depth) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // a byte-order mark some editors write
  }

  bool Run(Value& root, int& error_line, std::string& why) {
    try {
      ParseValue(root, 0);
      SkipBlanks();
      if (i_ < s_.size()) Fail("text after the end of the document");
      return true;
    } catch (const Failed&) {
      error_line = line_;
      why = "invalid JSON: " + why_;
      return false;
    }
  }

 private:
  [[noreturn]] void Fail(std::string why) {
    why_ = std::move(why);
    throw Failed{};
  }

  std::string Shown() const {
    if (i_ >= s_.size()) return "the end of the file";
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (c < 0x20 || c >= 0x7F) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
      return buf;
    }
    return std::string("'") + s_[i_] + "'";
  }
  [[noreturn]] void Unexpected(const char* wanted) { Fail(std::string("expected ") + wanted + ", found " + Shown()); }

  // The one place that counts lines. That suffices because a raw newline is legal only between
  // tokens; ParseString refuses it inside a string. Of a CR LF pair only the LF counts.
  void SkipBlanks() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') ++line_;
      else if (c != ' ' && c != '\t' && c != '\r') return;
      ++i_;
    }
  }

  // Blanks are skipped even when the answer is false, so an Unexpected right after names the
  // offending character and its line.
  bool Take(char c) {
    SkipBlanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  // depth counts the containers already open around this value. With max_depth 2, [[1]] passes (1,
  // then 2), while the third bracket of [[[1]]] gives 3 and is refused.
  void ParseValue(Value& v, int depth) {
    SkipBlanks();
    v.line = line_;
    if (i_ >= s_.size()) Unexpected("a value");
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      // Refused before anything of it is kept: the limit bounds the recursion.
      if (depth + 1 > max_depth_)
        Fail("nested more than " + std::to_string(max_depth_) + " deep, deeper than this kind of file goes");
      ++i_;
      if (c == '{') ParseObject(v, depth + 1);
      else ParseArray(v, depth + 1);
    } else if (c == '"') {
      v.kind = Value::Kind::kString;
      ParseString(v.text);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = Value::Kind::kNumber;
      ParseNumber(v.text);
    } else if (Word("true")) {
      v.kind = Value::Kind::kBool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Value::Kind::kBool;
    } else if (!Word("null")) {
      Unexpected("a value");
    }
  }

  // Does not look past the word: for truex it takes true, and the x is then refused by the caller.
  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  void ParseObject(Value& v, int depth) {
    v.kind = Value::Kind::kObject;
    if (Take('}')) return;
    // A comma commits to another member, so {"a":1,} fails at the brace for want of a quoted key.
    do {
      SkipBlanks();
      if (i_ >= s_.size() || s_[i_] != '"') Unexpected("a key in quotes");
      Member m;
      m.line = line_;
      ParseString(m.key);
      if (!Take(':')) Unexpected("':' after a key");
      ParseValue(m.value, depth);
      v.members.push_back(std::move(m));
    } while (Take(','));
    if (!Take('}')) Unexpected("',' or '}'");
  }

  void ParseArray(Value& v, int depth) {
    v.kind = Value::Kind::kArray;
    if (Take(']')) return;
    do {
      v.items.emplace_back();
      // The reference stays valid through the recursion, since nested calls grow only the new
      // element's own vectors, not this one.
      ParseValue(v.items.back(), depth);
    } while (Take(','));
    if (!Take(']')) Unexpected("',' or ']'");
  }

  // The JSON number grammar; the text is kept as written unless it has an
  // exponent, which is written out in full so that the readers of decimals
  // need not know exponents ("1e3" reads as 1000).
  void ParseNumber(std::string& out) {
    const size_t start = i_;
    auto digits = [this]() {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ - from;
    };
    if (s_[i_] == '-') ++i_;
    const size_t first = i_;
    const size_t whole = digits();
    if (whole == 0) Unexpected("a digit");
    // 0 and 0.5 pass, 01 and -01 do not.
    if (whole > 1 && s_[first] == '0') Fail("a number may not start with 0");
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (digits() == 0) Unexpected("a digit after the decimal point");
    }
    bool exponent = false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      exponent = true;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (digits() == 0) Unexpected("a digit in the exponent");
    }
    out.assign(s_.substr(start, i_ - start));
    if (!exponent) return;
    // Only numbers with an exponent pass through a double, and so keep at most its precision:
    // 25e-2 becomes 0.25, 1e400 turns infinite and is refused, 1e-400 becomes 0.
    const double x = std::strtod(out.c_str(), nullptr);
    if (!std::isfinite(x)) Fail("the number " + out + " is out of range");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    out.assign(buf, r.ptr);
  }

  unsigned Hex4() {
    if (s_.size() - i_ < 4) Unexpected("four hex digits after \\u");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
      else Fail("\\u must be followed by four hex digits");
    }
    return v;
  }

  // 0xE9 takes the two-byte branch and gives C3 A9. Surrogates have to be resolved before the
  // call, as ParseString does.
  static void AppendUtf8(std::string& out, unsigned c) {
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

  // From the opening quote to the closing one. The raw bytes are checked as
  // UTF-8 first; escapes are plain ASCII and do not change that verdict.
  void ParseString(std::string& out) {
    ++i_;
    const size_t start = i_;
    // Looks ahead for the closing quote, stepping over escaped characters, without moving the
    // cursor. A backslash as the last byte can push end past the text, hence the min below.
    size_t end = start;
    while (end < s_.size() && s_[end] != '"') {
      if (s_[end] == '\\') ++end;
      if (end < s_.size() && s_[end] == '\n') break;  // reported below, on its line
      ++end;
    }
    const bool utf8 = IsUtf8(s_.substr(start, std::min(end, s_.size()) - start));
    while (true) {
      if (i_ >= s_.size()) Fail("a string is not closed");
      const char c = s_[i_];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) Fail("a string holds a control character (write it as \\u00XX)");
      if (c != '\\') {
        if (utf8 || static_cast<unsigned char>(c) < 0x80) out += c;
        else out += AsUtf8(std::string_view(&s_[i_], 1));
        ++i_;
        continue;
      }
      ++i_;
      if (i_ >= s_.size()) Fail("a string is not closed");
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned c1 = Hex4();
          if (c1 >= 0xDC00 && c1 <= 0xDFFF) Fail("\\u escape of a lone low surrogate");
          if (c1 >= 0xD800 && c1 <= 0xDBFF) {
            if (s_.substr(i_, 2) != "\\u") Fail("\\u escape of a high surrogate without its low one");
            i_ += 2;
            const unsigned c2 = Hex4();
            if (c2 < 0xDC00 || c2 > 0xDFFF) Fail("\\u escape of a high surrogate without its low one");
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          AppendUtf8(out, c1);
          break;
        }
        default: Fail(std::string("unknown escape \\") + (static_cast<unsigned char>(e) < 0x80 ? std::string(1, e) : "?"));
      }
    }
    ++i_;
  }

  std::string_view s_;
  int max_depth_;
  // Never beyond s_.size(), which the subtraction in Hex4 and the substr calls depend on.
  size_t i_ = 0;
  int line_ = 1;
  std::string why_;
};

}  // namespace

bool Parse(std::string_view text, int max_depth, Value& root, int& error_line, std::string& why) {
  root = Value{};
  return Parser(text, max_depth).Run(root, error_line, why);
}

}  // namespace segra::io::json_document
