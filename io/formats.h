#pragma once
// Readers and writers of the job and plan formats.
//
// Readers take a stream and the file name to put in messages. They never
// throw: on bad input they return false and fill `error` with the file, the
// line and the field. Every length is read as a decimal with at most
// `decimals` digits after the point and scaled by 10^decimals to a whole
// number of engine units; a length with more digits is an error.
//
// Cut-list and stock CSV: a header row, then one row per line of the list.
// Columns in any order, names matched without case and spaces (aliases
// below), separator ',' (or ';' or a tab, when the header uses it), double
// quotes around fields that hold separators. Cut list: length (required),
// quantity (default 1), angle1, angle2 (default 90), label, group (default
// 0), value (default 0). Stock: length (required), quantity (blank, "*" or
// "unlimited": as many as the job needs, see unlimited_stock.h; 1 without the
// column), cost (default the length in the user's unit), group (default 0),
// label.
//
// Job JSON (the same lists and every setting), plan JSON and plan CSV: see
// examples/README.md for the schemas. Benchmark files: "bpp" is n, capacity,
// then one piece length a line; "csp" is m, capacity, then "length demand" a
// line; both get as many stock bars of the capacity as there are pieces.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "diagram.h"
#include "plan.h"

namespace segra::io {

// Number parsing shared by the readers and the tool's options. All return
// false with a reason ("is not a number", ...) instead of throwing.
//
// A decimal such as "12", "-3", "12.50": scaled by 10^decimals to a whole
// number; more significant decimals than allowed, exponents, NaN or a value
// beyond 32 bits are refused.
bool ParseScaled(std::string_view text, int decimals, int64_t& value, std::string& why);
// A length as shops write it: a decimal as ParseScaled takes it, or with
// `fractions` (inches) also a fraction whose denominator is 2, 4, ... 64,
// alone or after a whole number and a space: "3/8", "12 3/8". Exact or refused.
bool ParseLength(std::string_view text, int decimals, bool fractions, int64_t& value, std::string& why);
// How many decimals a length needs to be held exactly: "12.50" 1, "12 3/8" 3
// (with fractions), "12" 0; 0 as well for text that is no number, which the
// parser then refuses with its reason.
int LengthDecimals(std::string_view text, bool fractions);
// A whole number within 32 bits.
bool ParseInteger(std::string_view text, int64_t& value, std::string& why);
// A finite real number.
bool ParseReal(std::string_view text, double& value, std::string& why);

// How a list or job file is read, beyond its text.
struct ReadOptions {
  // Lengths carry up to this many decimals (a job file's own "decimals" is
  // replaced). -1: the job file's "decimals", or else as many as the file's
  // lengths use, and at least `min_decimals` (lengths given elsewhere).
  int decimals = -1;
  int min_decimals = 0;
  // Where `decimals` or `min_decimals` come from ("cuts.csv:4 (12.3456)",
  // "--kerf"), named when a length is too long at that precision; empty for
  // --decimals, which the user chose knowingly.
  std::string decimals_from;
  bool strict = false;     // a column the reader does not know is an error, not a warning
  bool fractions = false;  // lengths may be fractions, "12 3/8" (inches)
};

// What a reader noticed besides the list itself.
struct ReadNotes {
  int decimals = 0;                  // the decimals the lengths were read with
  bool fractions = false;            // a length was written as a fraction ("12 3/8")
  std::string decimals_from;         // what asked for them (see ReadOptions), "" when nothing did
  // The file is written as where the comma is the decimal mark: its numbers
  // have decimal commas, or it is separated by ';' and shows no decimal point.
  bool decimal_comma = false;
  // Job JSON: the entries of quantity 0 left out, by their place in the list
  // (from 0), so that a caller can still name the others by theirs.
  std::vector<int> skipped_pieces, skipped_stock;
  std::vector<InputError> warnings;  // what was ignored or assumed, one line each
  std::vector<std::string> settings; // a job file: the keys its "settings" gives
};

// Cut-list and stock CSV files. Column names are matched without regard to
// case and spaces and may be aliases (qty, len, name, ...: see
// examples/README.md). A column of neither list is ignored with a warning
// (an error when strict); a column of the other list is an error (files given
// in the wrong order). A row with more non-empty fields than the header names
// is an error. In a file separated by ';' or tabs, a decimal comma is read
// when the file's numbers use one; thousands separators are refused.
bool ReadCutListCsv(std::istream& in, const std::string& name, const ReadOptions& options,
                    std::vector<PieceSpec>& pieces, ReadNotes& notes, InputError& error);
bool ReadStockCsv(std::istream& in, const std::string& name, const ReadOptions& options,
                  std::vector<StockSpec>& stock, ReadNotes& notes, InputError& error);
// The same with exactly `decimals` decimals; warnings are dropped.
bool ReadCutListCsv(std::istream& in, const std::string& name, int decimals,
                    std::vector<PieceSpec>& pieces, InputError& error);
bool ReadStockCsv(std::istream& in, const std::string& name, int decimals,
                  std::vector<StockSpec>& stock, InputError& error);

// A whole job. `decimals_override` >= 0 replaces the file's own "decimals";
// a job that gives none takes as many as its lengths use.
bool ReadProblemJson(std::istream& in, const std::string& name, Problem& problem,
                     InputError& error, int decimals_override = -1);
// The same with the options of the lists (strict and fractions do not apply:
// unknown keys are always errors, JSON lengths are numbers).
bool ReadProblemJson(std::istream& in, const std::string& name, const ReadOptions& options, Problem& problem,
                     ReadNotes& notes, InputError& error);

bool ReadBppInstance(std::istream& in, const std::string& name, Problem& problem, InputError& error);
bool ReadCspInstance(std::istream& in, const std::string& name, Problem& problem, InputError& error);

// Writers of the job, read back by the readers above to the same problem.
void WriteProblemJson(std::ostream& out, const Problem& problem);
void WriteCutListCsv(std::ostream& out, const Problem& problem);
void WriteStockCsv(std::ostream& out, const Problem& problem);

// A CSV file written by this library (',' between fields, '.' before
// decimals) as spreadsheets write it where the comma is the decimal mark:
// ';' between fields and a decimal comma in every number. Columns whose name
// ends in "label" are text and kept as they are.
std::string WithDecimalComma(std::string_view csv);

// The plan for people: one block per kind of bar with its multiplicity, then
// the offcuts and the totals.
void WriteTextReport(std::ostream& out, const Plan& plan);

// The plan for programs. WritePlanJson's output is read back by ReadPlanJson.
// Version 2 counts records from 1 and adds each piece's number on its bar and
// the purchase list; version 1 files (records from 0) are still read.
inline constexpr int kPlanJsonVersion = 2;
void WritePlanJson(std::ostream& out, const Plan& plan);
bool ReadPlanJson(std::istream& in, const std::string& name, Plan& plan, InputError& error);

// One row per cut piece, in cutting order, for a spreadsheet or a label printer.
void WritePlanCsv(std::ostream& out, const Plan& plan);

// The cutting diagram (LayoutDiagram) as a standalone SVG document.
void WritePlanSvg(std::ostream& out, const Plan& plan);
// The diagram split into pages no taller than `page_height` pixels, each an
// SVG document of its own with its legend.
inline constexpr double kSvgPageHeight = 1500.0;
std::vector<std::string> PlanSvgPages(const Plan& plan, double page_height = kSvgPageHeight);
// A diagram laid out with other options (the demo's one strip per bar) as SVG.
void WriteDiagramSvg(std::ostream& out, const Diagram& diagram);

}  // namespace segra::io
