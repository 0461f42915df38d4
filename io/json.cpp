// The job file and the plan file in JSON.
#include <charconv>
#include <cmath>
#include <istream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "fields.h"
#include "formats.h"
#include "json_document.h"
#include "plan_build.h"
#include "purchase.h"
#include "settings.h"
#include "unlimited_stock.h"
#include "utf8.h"

namespace segra::io {

using nlohmann::json;

namespace {

using json_document::Value;

// How deep each file nests: job > pieces > piece, and plan > bars > bar >
// pieces > piece. Anything deeper is no file of ours.
constexpr int kJobDepth = 3;
constexpr int kPlanDepth = 5;

// Returns false in every case, so a check that fails can record its message and leave the calling
// function in one statement. A line of 0 stands for a failure with no place in the text, such as a
// stream that cannot be read.
bool SetError(InputError& error, const std::string& file, int line, const std::string& field,
              const std::string& message) {
  error = InputError{file, line, field, message};
  return false;
}

bool Parse(std::istream& in, const std::string& name, int max_depth, Value& root, InputError& error) {
  std::string text;
  if (!ReadText(in, text)) return SetError(error, name, 0, "", "cannot be read");
  int line = 0;
  std::string why;
  if (!json_document::Parse(text, max_depth, root, line, why)) return SetError(error, name, line, "", why);
  return true;
}

// Reads the fields of one JSON object, checking that no unknown key is present.
class ObjectReader {
 public:
  // `line` is given for a missing key of this object: the object's own line.
  ObjectReader(const std::string& name, InputError& error, const Value& object, int line, std::string field_prefix)
      : name_(name), error_(error), object_(object), line_(line), prefix_(std::move(field_prefix)) {}

  // Call this before OnlyKeys or the field readers: those look keys up by name and would report a
  // missing key where the real trouble is a value of the wrong type.
  bool IsObject() {
    if (object_.is_object()) return true;
    return SetError(error_, name_, line_, Trimmed(prefix_), "must be an object");
  }

  // Members are checked in file order, so the first bad key is the one reported. A repeated key is
  // refused because At and Line both look a key up by name and would have to pick one of the two.
  bool OnlyKeys(const std::set<std::string>& known) {
    std::set<std::string_view> seen;
    for (const json_document::Member& m : object_.members) {
      if (!known.count(m.key)) return SetError(error_, name_, m.line, Field(m.key), "unknown key");
      if (!seen.insert(m.key).second) return SetError(error_, name_, m.line, Field(m.key), "key given twice");
    }
    return true;
  }

  // A key set to null counts as missing here, so optional fields keep their defaults for `"label":
  // null` as they do without the key. Where null has a meaning of its own, as for a stock
  // quantity, use Given instead.
  bool Has(const std::string& key) const { return !At(key).is_null(); }
  // The key is there, null or not.
  bool Given(const std::string& key) const { return object_.is_object() && object_.Find(key) != nullptr; }
  // A missing key, or a key of something that is not an object, reads as null.
  const Value& At(const std::string& key) const {
    const Value* v = object_.Find(key);
    return v ? *v : Null();
  }
  // Falls back to the object's own line, so that an error about a missing key still points into
  // the right object.
  int Line(const std::string& key) const {
    for (const json_document::Member& m : object_.members)
      if (m.key == key) return m.line;
    return line_;
  }
  std::string Field(const std::string& key) const { return prefix_ + key; }

  // The child's prefix grows by the key and a dot: Child("settings") makes Field("decimals") read
  // "settings.decimals". A missing key gives a reader over null, whose IsObject then reports that
  // the key must be an object.
  ObjectReader Child(const std::string& key) const {
    return ObjectReader(name_, error_, At(key), Line(key), Field(key) + ".");
  }
  // The dot is taken off and put back after the index, so the list reader with prefix "pieces."
  // gives element 2 the prefix "pieces[2]." and its length reads as "pieces[2].length" in errors.
  // An index past the end, or a value that is no array, gives a reader over null. Null carries the
  // list's line, as do null entries of the list itself.
  ObjectReader Element(size_t k) const {
    const std::string base = Trimmed(prefix_);
    const Value& item = object_.is_array() && k < object_.items.size() ? object_.items[k] : Null();
    return ObjectReader(name_, error_, item, item.is_null() ? line_ : item.line, base + "[" + std::to_string(k) + "].");
  }
  size_t Size(const std::string& key) const { return At(key).items.size(); }

  bool Fail(const std::string& key, const std::string& message) {
    return SetError(error_, name_, Line(key), Field(key), message);
  }

  // A number field read through its text, so that decimals are exact.
  template <class T, class Check>
  bool Number(const std::string& key, T& out, Check check) {
    // A missing or null key succeeds and leaves `out` untouched, so the value the caller put there
    // is the default. A field that must be present needs its own Has check first; String and Bool
    // work the same way.
    if (!Has(key)) return true;
    const Value& v = At(key);
    if (!v.is_number()) return Fail(key, "must be a number");
    std::string why;
    if (!check(v.text, out, why)) return Fail(key, why);
    return true;
  }
  bool String(const std::string& key, std::string& out) {
    if (!Has(key)) return true;
    if (!At(key).is_string()) return Fail(key, "must be a string");
    out = At(key).text;
    return true;
  }
  bool Bool(const std::string& key, bool& out) {
    if (!Has(key)) return true;
    if (!At(key).is_boolean()) return Fail(key, "must be true or false");
    out = At(key).boolean;
    return true;
  }

 private:
  static const Value& Null() {
    // One shared null for all readers: At returns a reference, and the children made from it keep
    // that reference, so the null must outlive them.
    static const Value null_value;
    return null_value;
  }

  // Takes off the last character, the dot that Child and Element end a prefix with: "units."
  // becomes "units". The top object has an empty prefix, for which the size minus one would wrap
  // round, hence the test.
  static std::string Trimmed(const std::string& prefix) {
    return prefix.empty() ? std::string() : prefix.substr(0, prefix.size() - 1);
  }
  // Name, error and object are borrowed, not copied. The parsed root has to stay alive and unmoved
  // for as long as a reader on it, or on one of its children, is in use.
  const std::string& name_;
  InputError& error_;
  const Value& object_;
  int line_;
  std::string prefix_;
};

// `from` names what set the decimals when the job did not ("job.json:4
// (1000.000001)"): a length too long at them is then explained.
auto LengthCheck(int decimals, const std::string& from = "") {
  // Both values are captured by copy, so the returned check does not depend on the caller's
  // variables.
  return [decimals, from](std::string_view t, int32_t& v, std::string& why) {
    if (fields::Length(t, decimals, v, why)) return true;
    // Lengths are kept as int32_t engine units, so more decimals leave room for shorter lengths:
    // 2500 at 6 decimals would be 2,500,000,000 units, past the 2,147,483,647 the type can hold.
    // The hint is added only when the message from fields::Length contains the word "beyond";
    // rewording that message there would silently drop the hint here.
    if (decimals > 0 && !from.empty() && why.find("beyond") != std::string::npos)
      why += " at " + std::to_string(decimals) + " decimals, which " + from +
             " needs: round that length, or give --decimals";
    return false;
  };
}
// Versions, lines, records and the saw's counts all pass through the same check as a group, so a
// change to what fields::Group accepts changes them too.
bool IntCheck(std::string_view t, int32_t& v, std::string& why) { return fields::Group(t, v, why); }
bool RealCheck(std::string_view t, double& v, std::string& why) { return ParseReal(t, v, why); }

// One value of a setting, typed as the table says.
bool ReadSettingField(ObjectReader& r, const SettingSpec& spec, const SettingField& f, const std::string& key,
                      Settings& s) {
  // The JSON type is checked first, then the value is turned back into text so that
  // ParseSettingValue can judge all kinds in one place. Numbers keep the digits of the file and
  // are not rounded through a double on the way in.
  const Value& v = r.At(key);
  std::string text;
  if (f.kind == SettingKind::kSwitch) {
    if (!v.is_boolean()) return r.Fail(key, "must be true or false");
    text = v.boolean ? "true" : "false";
  } else if (f.kind == SettingKind::kChoice) {
    if (!v.is_string()) return r.Fail(key, "must be a string");
    text = v.text;
  } else {
    if (!v.is_number()) return r.Fail(key, "must be a number");
    text = v.text;
  }
  // Every kind of setting travels as a double from here: a switch or a choice too is stored as the
  // number that stands for it. Because the text is parsed with `s.decimals`, the decimals must be
  // settled before a length setting gets here.
  double value = 0;
  std::string why;
  if (!ParseSettingValue(spec, f, text, s.decimals, value, why)) return r.Fail(key, why);
  SetSettingField(s, f, value);
  return true;
}

// One setting: a value, or an object of values ({"min": .., "max": ..}).
bool ReadSetting(ObjectReader& r, const SettingSpec& spec, Settings& s) {
  if (!r.Has(spec.key)) return true;
  const SettingField* at = nullptr;
  std::string why;
  // A setting with one field is written as a plain value, one with several as an object with a key
  // per field. CheckSetting runs after all the fields are in, so that it can judge them together.
  // Fail returns false, so `||` gives true on success and otherwise records the error.
  if (spec.fields.size() == 1) {
    if (!ReadSettingField(r, spec, spec.fields[0], spec.key, s)) return false;
    return CheckSetting(spec, s, at, why, true) || r.Fail(spec.key, why);
  }
  ObjectReader w = r.Child(spec.key);
  std::set<std::string> keys;
  for (const SettingField& f : spec.fields) keys.insert(f.key);
  if (!w.IsObject() || !w.OnlyKeys(keys)) return false;
  for (const SettingField& f : spec.fields) {
    // Only required fields must be present in the object; an optional one that is missing or null
    // keeps what `s` already holds.
    if (f.required && !w.Has(f.key)) return w.Fail(f.key, "missing");
    if (w.Has(f.key) && !ReadSettingField(w, spec, f, f.key, s)) return false;
  }
  // CheckSetting points `at` to the field at fault, so the error names that key inside the object
  // and not just the setting.
  return CheckSetting(spec, s, at, why, true) || w.Fail(at->key, why);
}

// The decimals and the unit: a plan file keeps them under "units".
bool IsUnitSetting(const SettingSpec& spec) {
  return std::string_view(spec.key) == "decimals" || std::string_view(spec.key) == "unit";
}

// The settings object. Decimals come first: every length is read with them,
// and `decimals_override` >= 0 replaces the file's own.
bool ReadSettings(ObjectReader& r, Settings& s, int decimals_override) {
  if (!r.IsObject()) return false;
  std::set<std::string> keys;
  for (const SettingSpec& spec : SettingsTable()) keys.insert(spec.key);
  if (!r.OnlyKeys(keys)) return false;
  // The decimals have to stay the first entry of the settings table, since they are taken from
  // there and read before the rest.
  const SettingSpec& decimals = SettingsTable().front();
  if (!ReadSetting(r, decimals, s)) return false;
  // Applied after the file's own value, which is still checked, and before the first length. With
  // an override of 3 a setting of 12.5 becomes 12500 engine units, even if the file itself says 1
  // decimal, at which it would be 125.
  if (decimals_override >= 0) s.decimals = decimals_override;
  for (const SettingSpec& spec : SettingsTable())
    if (&spec != &decimals && !ReadSetting(r, spec, s)) return false;
  return true;
}

// An entry of quantity 0, which exported lists carry: left out, not refused.
bool ZeroQuantity(const ObjectReader& r) {
  // Only a number that reads as the integer 0 counts. A missing quantity, a string or a malformed
  // number gives false, so that the entry goes on to the ordinary reader, which applies the
  // default or reports the error.
  const Value& q = r.At("quantity");
  int64_t v = -1;
  std::string why;
  return q.is_number() && ParseInteger(q.text, v, why) && v == 0;
}

// The entries of a list; those of quantity 0 are left out and their places
// (from 0) added to `skipped`.
template <class Spec, class ReadOne>
bool ReadList(ObjectReader& top, const std::string& key, std::vector<Spec>& out, std::vector<int>& skipped,
              ReadOne read_one) {
  // The list must be there, be an array and hold at least one entry. Entries of quantity 0 count
  // for that last test, so `out` can still end up empty with a return of true; the caller has to
  // look at that itself.
  if (!top.Has(key)) return top.Fail(key, "missing");
  if (!top.At(key).is_array()) return top.Fail(key, "must be an array");
  ObjectReader list = top.Child(key);
  const size_t n = top.Size(key);
  if (n == 0) return top.Fail(key, "the list is empty");
  for (size_t k = 0; k < n; ++k) {
    ObjectReader item = list.Element(k);
    // Tested before `read_one`, so the other fields of a skipped entry are not checked at all.
    // Skipping also shifts the later entries: for quantities 5, 0, 2 `out` holds two entries,
    // `skipped` holds 1, and pieces[2] of the file is out[1].
    if (item.IsObject() && ZeroQuantity(item)) {
      skipped.push_back(static_cast<int>(k));
      continue;
    }
    Spec spec;
    if (!read_one(item, spec)) return false;
    out.push_back(std::move(spec));
  }
  return true;
}

// Makes one warning per list, however many entries were left out. Places 1 and 4 give "skipped 2
// entries of quantity 0 (pieces[1], pieces[4])"; with 12 of them the first ten are named, followed
// by "and 2 more".
void WarnSkipped(const std::string& name, const std::string& key, const std::vector<int>& skipped,
                 ReadNotes& notes) {
  if (skipped.empty()) return;
  std::string where;
  for (size_t k = 0; k < skipped.size() && k < 10; ++k)
    where += (k == 0 ? "" : ", ") + key + "[" + std::to_string(skipped[k]) + "]";
  if (skipped.size() > 10) where += " and " + std::to_string(skipped.size() - 10) + " more";
  notes.warnings.push_back({name, 0, "", "skipped " + std::to_string(skipped.size()) +
                                             (skipped.size() == 1 ? " entry" : " entries") + " of quantity 0 (" +
                                             where + ")"});
}

// The most decimals the job's lengths use (pieces, stock and the length
// settings), for a job that does not say; at most 6, which the reader of the
// length then refuses to exceed.
int JobDecimals(const Value& root, int at_least, const std::string& name, std::string& from) {
  // The count never falls below `at_least`. Values of the wrong type are passed over in silence,
  // because the real readers run later and report them with their place.
  int most = std::max(at_least, 0);
  const auto look = [&](const Value* v) {
    // Only a strictly greater count replaces the last one, so `from` names the first length that
    // needs that many decimals. For 1200, 850.5, 12.25 and 3.75 the result is 2 and `from` names
    // 12.25. If nothing exceeds `at_least`, `from` keeps what the caller put in it.
    if (!v || !v->is_number() || LengthDecimals(v->text, false) <= most) return;
    most = LengthDecimals(v->text, false);
    from = name + ":" + std::to_string(v->line) + " (" + v->text + ")";
  };
  for (const char* list : {"pieces", "stock"})
    if (const Value* items = root.Find(list); items && items->is_array())
      for (const Value& item : items->items)
        if (item.is_object()) look(item.Find("length"));
  if (const Value* settings = root.Find("settings"); settings && settings->is_object())
    for (const SettingSpec& spec : SettingsTable())
      for (const SettingField& f : spec.fields) {
        // Only ordinary lengths count: a setting of kind kFineLength may have more decimals than
        // the engine unit and must not raise the job's.
        if (f.kind != SettingKind::kLength) continue;
        const Value* v = settings->Find(spec.key);
        // An empty field key means that the setting is the value itself; a named one is looked up
        // inside the setting's object.
        look(*f.key ? (v && v->is_object() ? v->Find(f.key) : nullptr) : v);
      }
  return std::min(most, 6);
}

}  // namespace

// For callers that do not want the notes: warnings and skipped entries are dropped. A negative
// `decimals_override` leaves the choice of decimals to the file.
bool ReadProblemJson(std::istream& in, const std::string& name, Problem& problem, InputError& error,
                     int decimals_override) {
  ReadOptions options;
  options.decimals = decimals_override;
  ReadNotes notes;
  return ReadProblemJson(in, name, options, problem, notes, error);
}

bool ReadProblemJson(std::istream& in, const std::string& name, const ReadOptions& options, Problem& problem,
                     ReadNotes& notes, InputError& error) {
  notes.skipped_pieces.clear();
  notes.skipped_stock.clear();
  // Every ObjectReader below refers into this tree, so it has to live until the last field is
  // read. The job is likewise built in a local `p` and moved out at the very end, so a failed read
  // leaves the caller's `problem` as it was.
  Value root;
  if (!Parse(in, name, kJobDepth, root, error)) return false;
  // Decimals as given, else the file's own, else as many as its lengths use.
  int decimals_override = options.decimals;
  const Value* settings = root.is_object() ? root.Find("settings") : nullptr;
  const bool own = settings && settings->is_object() && settings->Find("decimals");
  std::string decimals_from = options.decimals_from;
  // The job is scanned for its decimals only if neither the caller nor the file sets them. The
  // scan has to come before the first length is read, since all lengths of a job share one scale.
  // When the decimals were set, `decimals_from` is emptied so that LengthCheck gives no hint about
  // where they came from.
  if (decimals_override < 0 && !own) decimals_override = JobDecimals(root, options.min_decimals, name, decimals_from);
  else decimals_from.clear();  // chosen knowingly
  ObjectReader top(name, error, root, 0, "");
  // IsObject has already filled in an error with an empty field name; this one replaces it with a
  // message that fits the whole file.
  if (!top.IsObject()) return SetError(error, name, 1, "", "must hold a JSON object");
  if (!top.OnlyKeys({"version", "name", "settings", "pieces", "stock"})) return false;
  Problem p;
  p.pieces_file = p.stock_file = p.settings_file = name;
  // A job file without a version is accepted; one that gives a version must give 1.
  if (top.Has("version")) {
    int32_t v = 0;
    if (!top.Number("version", v, IntCheck)) return false;
    if (v != 1) return top.Fail("version", "version " + std::to_string(v) + " is not supported (1 is)");
  }
  if (!top.String("name", p.name)) return false;
  Settings& s = p.settings;
  if (top.Has("settings")) {
    ObjectReader st = top.Child("settings");
    if (!ReadSettings(st, s, decimals_override)) return false;
  } else if (decimals_override >= 0) {
    s.decimals = decimals_override;
  }
  const int d = s.decimals;
  // With a length search switched on the stock list may be left out. If it is given all the same,
  // it is read and checked in full.
  const bool searched = s.length_search_min > 0;
  const bool pieces_ok = ReadList(top, "pieces", p.pieces, notes.skipped_pieces, [&](ObjectReader& r, PieceSpec& spec) {
    if (!r.IsObject()) return false;
    if (!r.OnlyKeys({"length", "quantity", "angle1", "angle2", "label", "group", "value", "material", "order"}))
      return false;
    // Must come after OnlyKeys and before the length is read: the line is then kept even for a
    // piece whose length is missing, where it is the line of the piece itself.
    spec.line = r.Line("length");
    if (!r.Has("length")) return r.Fail("length", "missing");
    // The chain stops at the first field that fails, so its error is the one kept. The label is
    // passed through fields::Label last, once all fields are good; the comma and `true` only keep
    // that assignment from affecting the result.
    return r.Number("length", spec.length, LengthCheck(d, decimals_from)) &&
           r.Number("quantity", spec.quantity, fields::Quantity) &&
           r.Number("angle1", spec.angle1, fields::Angle) &&
           r.Number("angle2", spec.angle2, fields::Angle) && r.String("label", spec.label) &&
           r.Number("group", spec.group, fields::Group) &&
           r.Number("value", spec.value, fields::Value) && r.String("material", spec.material) &&
           r.String("order", spec.order) && (spec.label = fields::Label(spec.label), true);
  });
  if (!pieces_ok) return false;
  if (!searched || top.Has("stock")) {
    const bool stock_ok = ReadList(top, "stock", p.stock, notes.skipped_stock, [&](ObjectReader& r, StockSpec& spec) {
      if (!r.IsObject()) return false;
      if (!r.OnlyKeys({"length", "quantity", "cost", "group", "label", "material"})) return false;
      spec.line = r.Line("length");
      if (!r.Has("length")) return r.Fail("length", "missing");
      if (!r.Number("length", spec.length, LengthCheck(d, decimals_from))) return false;
      // The default cost is worked out from the length, so the length is read first; a "cost" in
      // the file then overwrites it, and a missing or null one leaves the default.
      spec.cost = fields::DefaultCost(spec.length, d);
      const Value& quantity = r.At("quantity");
      spec.unlimited =
          r.Given("quantity") && (quantity.is_null() || (quantity.is_string() && IsUnlimitedQuantity(quantity.text)));
      // For unlimited stock the quantity is not read as a number, which null or a word would fail.
      // A missing quantity is not unlimited: Given tells it from null, and the entry keeps the
      // default quantity. A string that IsUnlimitedQuantity does not accept reaches Number and is
      // refused as "must be a number".
      return (spec.unlimited || r.Number("quantity", spec.quantity, fields::Quantity)) &&
             r.Number("cost", spec.cost, fields::Cost) && r.String("label", spec.label) &&
             r.Number("group", spec.group, fields::Group) && r.String("material", spec.material) &&
             (spec.label = fields::Label(spec.label), true);
    });
    if (!stock_ok) return false;
  }
  WarnSkipped(name, "pieces", notes.skipped_pieces, notes);
  WarnSkipped(name, "stock", notes.skipped_stock, notes);
  // ReadList let the list through because it had entries; here it shows that all of them were
  // skipped.
  if (p.pieces.empty()) return top.Fail("pieces", "every entry has quantity 0");
  ResolveUnlimitedStock(p);
  notes.decimals = p.settings.decimals;
  // Records the settings that the file names, in the order of the table and not of the file. Find
  // is used, so a setting given as null is listed too.
  if (settings && settings->is_object())
    for (const SettingSpec& spec : SettingsTable())
      if (settings->Find(spec.key)) notes.settings.push_back(spec.key);
  notes.decimals_from = decimals_from;
  problem = std::move(p);
  return true;
}

// ------------------------------------------------------------------ writers

namespace {

// A length in the user's unit as a JSON number: whole engine units exactly as
// the report prints them, fractional ones (mitred wastes) at full precision.
json Length(double engine_units, int decimals) {
  // Works in two ways so that whole units print without the noise of a division: 12345 units at 1
  // decimal become the number 1234.5 by way of FormatLength's text. That text must therefore be a
  // valid JSON number. A value more than a billionth off a whole unit is divided instead, so
  // 123.4567 units at 1 decimal keep all their digits as 12.34567.
  if (std::fabs(engine_units - std::round(engine_units)) < 1e-9)
    return json::parse(FormatLength(engine_units, decimals));
  return engine_units / std::pow(10.0, decimals);
}

// Text as valid UTF-8 whatever the caller put in it (labels from Windows-1252
// lists, names built in code): the JSON library refuses anything else.
json Utf8Text(const std::string& s) { return AsUtf8(s); }

json PurchaseJson(const Plan& plan) {
  const int d = plan.decimals;
  const PurchaseList list = BuildPurchaseList(plan);
  json lines = json::array();
  // `spec` counts from 0 in memory and is written from 1, as are the "line" values of bars and
  // pieces, so the same stock entry has the same number throughout the file. A negative supply is
  // written as null.
  for (const PurchaseLine& l : list.lines)
    lines.push_back({{"line", l.spec + 1},
                     {"length", Length(l.length, d)},
                     {"label", Utf8Text(l.label)},
                     {"group", l.group},
                     {"offcut", l.offcut},
                     {"source", SourceName(l.source)},
                     {"used", l.used},
                     {"in_supply", l.supply >= 0 ? json(l.supply) : json(nullptr)},
                     {"to_buy", l.to_buy},
                     {"cost_per_bar", l.unit_cost},
                     {"cost", l.cost}});
  const PurchaseTotals& t = list.totals;
  return {{"lines", lines},
          {"totals",
           {{"bars_used", t.bars_used},
            {"bars_to_buy", t.bars_to_buy},
            {"bars_held", t.bars_held},
            {"stock_used", Length(double(t.stock_used), d)},
            {"stock_to_buy", Length(double(t.stock_to_buy), d)},
            {"stock_held", Length(double(t.stock_held), d)},
            {"cost", t.cost},
            {"cost_to_buy", t.cost_to_buy},
            {"pieces", t.pieces},
            {"unplaced", t.unplaced},
            {"waste", Length(t.waste, d)},
            {"offcuts", t.offcuts},
            {"offcut_length", Length(t.offcut_length, d)},
            {"scrap", Length(t.scrap, d)}}}};
}

// Every setting as a job file's "settings" holds it; a plan file keeps the
// decimals and the unit under "units" instead (`units` false).
json SettingsJson(const Settings& s, bool units) {
  const int d = s.decimals;
  json settings = json::object();
  for (const SettingSpec& spec : SettingsTable()) {
    // A setting at its "off" value is left out and not written as 0. ReadPlanSettings relies on
    // this: in a complete file, a missing setting of this kind means off.
    if (spec.zero_is_off && GetSettingField(s, spec.fields[0]) == 0) continue;
    if (!units && IsUnitSetting(spec)) continue;
    json value = json::object();
    for (const SettingField& f : spec.fields) {
      const double v = GetSettingField(s, f);
      // Refers either to the value itself, for a setting with one unnamed field, or to a new key
      // inside the object. This is the same shape that ReadSetting expects back.
      json& slot = *f.key ? value[f.key] : value;
      switch (f.kind) {
        case SettingKind::kLength: slot = Length(v, d); break;
        case SettingKind::kFineLength: slot = v / std::pow(10.0, d); break;
        case SettingKind::kWhole: slot = static_cast<int64_t>(v); break;
        case SettingKind::kReal: slot = v; break;
        case SettingKind::kSwitch: slot = v != 0; break;
        case SettingKind::kChoice:
          for (const SettingChoice& c : spec.choices)
            if (c.value == v) slot = c.word;
          break;
      }
    }
    settings[spec.key] = value;
  }
  return settings;
}

}  // namespace

void WriteProblemJson(std::ostream& out, const Problem& problem) {
  const int d = problem.settings.decimals;
  const json settings = SettingsJson(problem.settings, true);
  json pieces = json::array();
  for (const PieceSpec& p : problem.pieces) {
    pieces.push_back({{"length", Length(p.length, d)},
                      {"quantity", p.quantity},
                      {"angle1", p.angle1},
                      {"angle2", p.angle2},
                      {"label", Utf8Text(p.label)},
                      {"group", p.group},
                      {"value", p.value}});
    // Material and order are written only when there is one, so a job without them has no such
    // keys.
    if (!p.material.empty()) pieces.back()["material"] = Utf8Text(p.material);
    if (!p.order.empty()) pieces.back()["order"] = Utf8Text(p.order);
  }
  json stock = json::array();
  for (const StockSpec& t : problem.stock) {
    stock.push_back({{"length", Length(t.length, d)},
                     {"quantity", t.unlimited ? json("unlimited") : json(t.quantity)},
                     {"cost", t.cost},
                     {"group", t.group},
                     {"label", Utf8Text(t.label)}});
    if (!t.material.empty()) stock.back()["material"] = Utf8Text(t.material);
  }
  json doc = {{"version", 1}, {"name", Utf8Text(problem.name)}, {"settings", settings}, {"pieces", pieces}};
  // An empty list is left out because ReadList refuses one, whereas a job with a length search may
  // have no stock at all.
  if (!stock.empty()) doc["stock"] = stock;
  out << doc.dump(2) << '\n';
}

namespace {

// The saw's figures, and each material's totals in a job of several.
json SawJson(const Plan& plan) {
  json saw = {{"patterns", plan.patterns},
              {"patterns_before", plan.patterns_before},
              {"setups", plan.setups},
              {"setups_before", plan.setups_before},
              {"most_open_orders", plan.most_open_orders},
              {"most_open_orders_before", plan.most_open_orders_before}};
  return saw;
}

// One bar of the plan file, numbered from 1.
json BarJson(const PlanBar& bar, size_t b, int d) {
  json pieces = json::array();
  for (size_t k = 0; k < bar.pieces.size(); ++k) {
    const PlacedPiece& p = bar.pieces[k];
    // Line and record are the engine's indices plus one. ReadPlanJson takes the one off again, so
    // both sides must change together, along with the version number.
    pieces.push_back({{"number", k + 1},
                      {"line", p.spec + 1},
                      {"record", p.record + 1},
                      {"label", Utf8Text(p.label)},
                      {"length", Length(p.length, d)},
                      {"angle1", p.angle1},
                      {"angle2", p.angle2},
                      {"mirrored", p.mirrored},
                      {"reversed", p.reversed},
                      {"swapped", p.swapped},
                      {"position", Length(p.position, d)}});
    if (!p.order.empty()) pieces.back()["order"] = Utf8Text(p.order);
  }
  json out = {{"number", b + 1},
              {"stock", {{"line", bar.spec + 1},
                         {"record", bar.record + 1},
                         {"label", Utf8Text(bar.stock_label)},
                         {"length", Length(bar.stock_length, d)},
                         {"group", bar.stock_group},
                         {"cost", bar.cost}}},
              {"pieces", pieces},
              {"pieces_length", Length(double(bar.parts_length), d)},
              {"kerf", Length(bar.kerf, d)},
              {"overlap", Length(bar.overlap, d)},
              {"allowance", Length(bar.allowance, d)},
              {"waste", Length(bar.waste, d)},
              {"leftover", bar.reusable ? "offcut" : "scrap"}};
  if (!bar.material.empty()) out["material"] = Utf8Text(bar.material);
  return out;
}

// The bars go in where the document has this text, one at a time: a plan of
// a million pieces is never held whole as a document. A line break comes
// before the key only at the top level (strings escape theirs).
constexpr const char* kBarsSlot = "\n  \"bars\": \"bars\"";

void WriteBars(std::ostream& out, const Plan& plan) {
  if (plan.bars.empty()) {
    // The same text the library prints for an empty array, so a plan without bars looks no
    // different from one dumped whole.
    out << "[]";
    return;
  }
  out << "[\n";
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    if (b > 0) out << ",\n";
    // Indented two levels, as the whole document's dump would.
    const std::string text = BarJson(plan.bars[b], b, plan.decimals).dump(2);
    for (size_t line = 0; line < text.size();) {
      // Copies one line with its line break. The last line has none, so find returns npos and the
      // minimum brings that back to the last character: for "{\n}" the first round ends at 2 and
      // the second at 3, the size of the text, which ends the loop.
      const size_t end = std::min(text.find('\n', line), text.size() - 1) + 1;
      out.write("    ", 4).write(text.data() + line, static_cast<std::streamsize>(end - line));
      line = end;
    }
  }
  out << "\n  ]";
}

}  // namespace

void WritePlanJson(std::ostream& out, const Plan& plan) {
  const int d = plan.decimals;
  json unplaced = json::array();
  for (const UnplacedPiece& u : plan.unplaced) {
    unplaced.push_back({{"line", u.spec + 1},
                        {"record", u.record + 1},
                        {"label", Utf8Text(u.label)},
                        {"length", Length(u.length, d)},
                        {"angle1", u.angle1},
                        {"angle2", u.angle2}});
    if (!u.material.empty()) unplaced.back()["material"] = Utf8Text(u.material);
    if (!u.order.empty()) unplaced.back()["order"] = Utf8Text(u.order);
  }
  json stats = json::array();
  for (const StrategyStat& st : plan.strategies)
    stats.push_back({{"number", st.number},
                     {"name", Utf8Text(st.name)},
                     {"placed_length", Length(st.placed_length, d)},
                     {"used_length", Length(st.used_length, d)},
                     {"seconds", st.seconds},
                     {"total_waste", Length(st.total_waste, d)},
                     {"total_cost", st.total_cost}});
  // Everything but the bars is built as one document. The null bound and gap are replaced further
  // down if the plan has a bound; left as null they read back as missing, since Has treats both
  // alike.
  json doc = {
      {"format", "segra-plan"},
      {"version", kPlanJsonVersion},
      {"name", Utf8Text(plan.name)},
      {"units", {{"decimals", d}, {"unit", UnitName(plan.unit)}}},
      {"settings", SettingsJson(PlanSettings(plan), false)},
      {"bars", "bars"},  // the slot WriteBars fills
      {"unplaced", unplaced},
      {"purchase", PurchaseJson(plan)},
      {"totals",
       {{"bars", plan.bars.size()},
        {"pieces_placed", plan.pieces_placed},
        {"pieces_unplaced", plan.unplaced.size()},
        {"stock_used", Length(double(plan.stock_used), d)},
        {"pieces_length", Length(double(plan.parts_length), d)},
        {"waste", Length(plan.total_waste, d)},
        {"waste_percent", plan.waste_percent},
        {"offcuts", Length(plan.offcut_length, d)},
        {"scrap", Length(plan.scrap_length, d)},
        {"trim", Length(plan.trim_length, d)},
        {"kerf", Length(plan.total_kerf, d)},
        {"cost", plan.total_cost},
        {"value", plan.total_value}}},
      {"strategy",
       {{"best", plan.best_strategy}, {"name", Utf8Text(plan.best_strategy_name)}, {"statistics", stats}}},
      {"lower_bound", nullptr},
      {"gap", nullptr},
      {"proven_optimal", ProvenOptimal(plan)},
      {"time_limit_reached", plan.time_limit_reached},
      {"stopped", plan.stopped},
  };
  // A negative pattern count marks a plan without figures for the saw; the key is then left out
  // and ReadPlanJson keeps the defaults.
  if (plan.patterns >= 0) doc["saw"] = SawJson(plan);
  const PlanBound& b = plan.lower_bound;
  if (b.kind != BoundKind::kNone) {
    // Stock lengths in the shop's unit like every length; bars and costs as they are.
    const auto amount = [&](double v) { return b.kind == BoundKind::kStockLength ? Length(v, d) : json(v); };
    // The kind decides how the numbers are read back: LengthField scales a stock length by the
    // decimals, while bars and costs are taken as they stand.
    const char* kind = b.kind == BoundKind::kBars ? "bars" : b.kind == BoundKind::kStockLength ? "stock_length" : "cost";
    doc["lower_bound"] = {{"kind", kind}, {"value", amount(b.value)}, {"source", Utf8Text(b.source)}};
    doc["gap"] = {{"used", amount(b.used)},
                  {"value", amount(b.gap)},
                  {"percent", b.gap_percent},
                  {"text", Utf8Text(DescribeBound(plan))}};
  }
  const std::string text = doc.dump(2);
  const std::string_view slot(kBarsSlot);
  // The totals have a "bars" key too, but it is indented by four spaces and holds a number, so it
  // cannot match. The slot depends on the indent of 2 in dump: change the two together, as well as
  // the four spaces WriteBars puts before each line.
  const size_t at = text.find(slot);
  out << std::string_view(text).substr(0, at) << "\n  \"bars\": ";
  WriteBars(out, plan);
  // What follows the slot starts with the comma after the placeholder, so the bars need none of
  // their own behind them.
  out << std::string_view(text).substr(at + slot.size()) << '\n';
}

// ------------------------------------------------------------------ plan reader

namespace {

// Unlike Number, this insists on the key: a null or missing value fails instead of leaving a
// default.
bool RealField(ObjectReader& r, const std::string& key, double& out) {
  if (!r.Has(key)) return r.Fail(key, "missing");
  return r.Number(key, out, RealCheck);
}

// A length written by WritePlanJson back in engine units.
bool LengthField(ObjectReader& r, const std::string& key, int decimals, double& out) {
  // No rounding to whole units: wastes and positions may be fractional, so 12.34567 at 1 decimal
  // comes back as about 123.4567 units. Lengths that are whole in memory go through IntLength
  // instead.
  double v = 0;
  if (!RealField(r, key, v)) return false;
  out = v * std::pow(10.0, decimals);
  return true;
}

bool IntLength(ObjectReader& r, const std::string& key, int decimals, int32_t& out) {
  if (!r.Has(key)) return r.Fail(key, "missing");
  // Scales the digits themselves and not a double, so 1234.5 at 1 decimal gives exactly 12345.
  return r.Number(key, out, [decimals](std::string_view t, int32_t& v, std::string& why) {
    int64_t x = 0;
    if (!ParseScaled(t, decimals, x, why)) return false;
    v = static_cast<int32_t>(x);
    return true;
  });
}

bool IntField(ObjectReader& r, const std::string& key, int32_t& out) {
  if (!r.Has(key)) return r.Fail(key, "missing");
  return r.Number(key, out, IntCheck);
}

// The settings the plan was made with, read as a job file's, in the plan's
// decimals and unit. A file that lacks a setting that is never left out
// (one written before every setting was kept) records only what it gives.
bool ReadPlanSettings(ObjectReader& top, Plan& p) {
  // Needs `p.decimals` and `p.unit` to be set already. The decimals are passed as an override, so
  // they win over any that stand in the settings; a unit there must agree with the one under
  // "units". A plan without a settings object is refused by ReadSettings.
  ObjectReader st = top.Child("settings");
  if (!ReadSettings(st, p.settings, p.decimals)) return false;
  if (st.Has("unit") && p.settings.unit != p.unit) return st.Fail("unit", "differs from units.unit");
  p.settings.unit = p.unit;
  // The file is complete if every setting that is always written is there. Only then does a
  // missing setting that may be switched off really mean off; otherwise nobody can tell, and it is
  // listed as unrecorded with the others that are missing.
  bool complete = true;
  for (const SettingSpec& spec : SettingsTable())
    complete = complete && (IsUnitSetting(spec) || spec.zero_is_off || st.Has(spec.key));
  for (const SettingSpec& spec : SettingsTable())
    if (!IsUnitSetting(spec) && !st.Has(spec.key) && !(complete && spec.zero_is_off))
      p.settings_unrecorded.push_back(spec.key);
  // The plan holds these four values a second time in fields of its own. They have to be filled
  // before the totals are added up, which use `p.trim`.
  p.kerf = p.settings.kerf;
  p.profile_height = p.settings.profile_height;
  p.trim = p.settings.trim;
  p.min_remnant = p.settings.min_remnant;
  return true;
}

}  // namespace

bool ReadPlanJson(std::istream& in, const std::string& name, Plan& plan, InputError& error) {
  Value root;
  if (!Parse(in, name, kPlanDepth, root, error)) return false;
  ObjectReader top(name, error, root, 0, "");
  if (!top.IsObject()) return SetError(error, name, 1, "", "must hold a JSON object");
  std::string format;
  if (!top.String("format", format)) return false;
  // A missing format leaves the string empty and so fails here as well.
  if (format != "segra-plan") return top.Fail("format", "not a plan file");
  int32_t version = 0;
  if (!IntField(top, "version", version)) return false;
  if (version < 1 || version > kPlanJsonVersion)
    return top.Fail("version", "version " + std::to_string(version) + " is not supported");
  // Version 1 counted records from 0, later versions count them from 1 like
  // every other number in the file; in memory they are the engine's indices.
  const int32_t first_record = version == 1 ? 0 : 1;
  // The same engine index 0 is written as record 0 in version 1 and as record 1 later. A record of
  // 0 in a later version is refused, as it would become -1.
  const auto record_from = [first_record](ObjectReader& r, int32_t& record) {
    if (record < first_record) return r.Fail("record", "must be at least " + std::to_string(first_record));
    record -= first_record;
    return true;
  };
  Plan p;
  if (!top.String("name", p.name)) return false;
  ObjectReader units = top.Child("units");
  int32_t d = 0;
  if (!units.IsObject() || !IntField(units, "decimals", d)) return false;
  if (d < 0 || d > 6) return units.Fail("decimals", "must lie between 0 and 6");
  p.decimals = d;
  // Plans written before units were named are in millimetres.
  std::string unit = "mm";
  if (!units.String("unit", unit)) return false;
  // Stays -1 if no known unit matches, which the test after the loop reports.
  p.unit = -1;
  for (int32_t u : {kMillimetres, kCentimetres, kMetres, kInches})
    if (unit == UnitName(u)) p.unit = u;
  if (p.unit < 0) return units.Fail("unit", "must be mm, cm, m or in, not " + unit);
  if (!ReadPlanSettings(top, p)) return false;
  // Unlike ReadList, this accepts an empty array: a plan may have no bars or nothing unplaced.
  // Unknown keys in the entries are not refused either, which lets the file carry derived values,
  // such as "pieces_length", that are not read back.
  auto list = [&](const std::string& key, auto read_one) {
    if (!top.Has(key) || !top.At(key).is_array()) return top.Fail(key, "must be an array");
    ObjectReader items = top.Child(key);
    for (size_t k = 0; k < top.Size(key); ++k) {
      ObjectReader item = items.Element(k);
      if (!item.IsObject() || !read_one(item)) return false;
    }
    return true;
  };
  const bool bars_ok = list("bars", [&](ObjectReader& r) {
    PlanBar bar;
    ObjectReader stock = r.Child("stock");
    int32_t line = 0;
    if (!stock.IsObject() || !IntField(stock, "line", line) || !IntField(stock, "record", bar.record) ||
        !stock.String("label", bar.stock_label) || !IntLength(stock, "length", d, bar.stock_length) ||
        !IntField(stock, "group", bar.stock_group) || !RealField(stock, "cost", bar.cost))
      return false;
    bar.spec = line - 1;
    if (!record_from(stock, bar.record)) return false;
    if (!r.Has("pieces") || !r.At("pieces").is_array()) return r.Fail("pieces", "must be an array");
    ObjectReader pieces = r.Child("pieces");
    for (size_t k = 0; k < r.Size("pieces"); ++k) {
      ObjectReader q = pieces.Element(k);
      PlacedPiece pp;
      if (!q.IsObject() || !IntField(q, "line", line) || !IntField(q, "record", pp.record) ||
          !q.String("label", pp.label) || !IntLength(q, "length", d, pp.length) ||
          !RealField(q, "angle1", pp.angle1) || !RealField(q, "angle2", pp.angle2) ||
          !q.Bool("mirrored", pp.mirrored) || !q.Bool("reversed", pp.reversed) ||
          !q.Bool("swapped", pp.swapped) || !LengthField(q, "position", d, pp.position) ||
          !q.String("order", pp.order))
        return false;
      pp.spec = line - 1;
      if (!record_from(q, pp.record)) return false;
      // The length of the bar's pieces is added up here, so the "pieces_length" in the file has no
      // influence on the plan.
      bar.parts_length += pp.length;
      bar.pieces.push_back(std::move(pp));
    }
    std::string leftover;
    if (!LengthField(r, "kerf", d, bar.kerf) || !LengthField(r, "overlap", d, bar.overlap) ||
        !LengthField(r, "allowance", d, bar.allowance) || !LengthField(r, "waste", d, bar.waste) ||
        !r.String("leftover", leftover))
      return false;
    // A missing "leftover" is refused too, since the string is then empty: whether the rest is an
    // offcut or scrap is not guessed from its length.
    if (leftover != "offcut" && leftover != "scrap") return r.Fail("leftover", "must be offcut or scrap");
    bar.reusable = leftover == "offcut";
    if (!r.String("material", bar.material)) return false;
    p.bars.push_back(std::move(bar));
    return true;
  });
  if (!bars_ok) return false;
  const bool unplaced_ok = list("unplaced", [&](ObjectReader& r) {
    UnplacedPiece u;
    int32_t line = 0;
    if (!IntField(r, "line", line) || !IntField(r, "record", u.record) || !r.String("label", u.label) ||
        !IntLength(r, "length", d, u.length) || !RealField(r, "angle1", u.angle1) ||
        !RealField(r, "angle2", u.angle2) || !r.String("material", u.material) || !r.String("order", u.order))
      return false;
    u.spec = line - 1;
    if (!record_from(r, u.record)) return false;
    p.unplaced.push_back(std::move(u));
    return true;
  });
  if (!unplaced_ok) return false;
  // Totals follow from the bars; recompute rather than trust the file.
  for (const PlanBar& bar : p.bars) AddBarTotals(p, bar, p.trim);
  // Only scrap counts as waste here, not reusable offcuts: 600 units of scrap from 12000 units of
  // stock are 5 percent. Without stock the result is 0, which avoids a division by zero.
  p.waste_percent = p.stock_used > 0 ? p.scrap_length / double(p.stock_used) * 100.0 : 0.0;
  // The strategy is optional, and of it only the best number and its name are read; the statistics
  // are passed over.
  if (top.Has("strategy")) {
    ObjectReader s = top.Child("strategy");
    if (!s.IsObject() || !IntField(s, "best", p.best_strategy) || !s.String("name", p.best_strategy_name))
      return false;
  }
  // The bound is kept; its gap follows from the totals like they do from the bars.
  if (top.Has("lower_bound")) {
    ObjectReader b = top.Child("lower_bound");
    std::string kind;
    if (!b.IsObject() || !b.String("kind", kind) || !b.String("source", p.lower_bound.source)) return false;
    if (kind == "bars") p.lower_bound.kind = BoundKind::kBars;
    else if (kind == "stock_length") p.lower_bound.kind = BoundKind::kStockLength;
    else if (kind == "cost") p.lower_bound.kind = BoundKind::kStockCost;
    else return b.Fail("kind", "must be bars, stock_length or cost");
    // Has to follow the choice of kind above: a stock length of 6000 at 1 decimal becomes 60000
    // engine units, while 6000 as a cost stays 6000.
    if (p.lower_bound.kind == BoundKind::kStockLength ? !LengthField(b, "value", d, p.lower_bound.value)
                                                      : !RealField(b, "value", p.lower_bound.value))
      return false;
    if (p.lower_bound.value < 0) return b.Fail("value", "must not be negative");
    // Comes after the totals have been worked out from the bars, because the gap compares the
    // bound with them; the "gap" in the file is not read.
    UpdateGap(p);
  }
  // The figures for the saw may be absent as a whole, but if they are given all six must be there.
  if (top.Has("saw")) {
    ObjectReader saw = top.Child("saw");
    if (!saw.IsObject() || !IntField(saw, "patterns", p.patterns) ||
        !IntField(saw, "patterns_before", p.patterns_before) || !IntField(saw, "setups", p.setups) ||
        !IntField(saw, "setups_before", p.setups_before) || !IntField(saw, "most_open_orders", p.most_open_orders) ||
        !IntField(saw, "most_open_orders_before", p.most_open_orders_before))
      return false;
  }
  // "proven_optimal" follows from the bound and the totals; only the cap is read.
  if (!top.Bool("time_limit_reached", p.time_limit_reached) || !top.Bool("stopped", p.stopped)) return false;
  // The caller's plan is replaced only now that everything has been read, so an error anywhere
  // above leaves it unchanged.
  plan = std::move(p);
  return true;
}

}  // namespace segra::io
