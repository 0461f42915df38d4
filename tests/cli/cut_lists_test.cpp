// Cut lists and stock lists as shops write them, through the tool: each row
// is a file (under tests/cli/lists) and what the tool must make of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The path is derived from the running test program: its own folder and the one above are
// stripped, then cli/segra is appended, so a test at /b/tests/x gives /b/cli/segra. This relies on
// Linux's /proc and on the tool being built beside the tests; read_symlink throws if the link
// can't be read.
fs::path Tool() {
  // The variable wins whenever it is set. The tool is started after a cd into the lists folder, so
  // a relative path with a slash would be resolved from there: give an absolute one.
  if (const char* env = std::getenv("SEGRA_TOOL")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "segra";
}

// A file that can't be opened comes back as an empty string, not an error, so callers that must
// tell missing from empty test for existence first.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  // Inserting an empty buffer sets the stream's fail bit, but str() ignores the state and still
  // returns "".
  s << in.rdbuf();
  return s.str();
}

// Rows fill these fields by position, so a new field goes last or every row has to change.
struct ListCase {
  const char* what;
  // Pasted unquoted into a shell command, so the shell splits it into words: "--profile-height 1
  // 3/4" reaches the tool as three arguments, which is what that row is about.
  const char* args;      // inputs and options, run in tests/cli/lists
  // The rows use three values: 0 for a complete plan, with or without warnings, 2 for a refused
  // job, and 3 for a plan that leaves pieces uncut.
  int status;            // exit status
  // Compared byte for byte, column padding and line breaks included, so a change to the report's
  // layout or to a message's wording shows up here.
  const char* fragment;  // found in standard error or the report
  // With one bar for many-pieces.csv, 6 pieces are placed and 24 are not, so the row expects 30.
  // Every row of status 2 has -1, because no plan file may appear.
  int pieces;            // pieces read (cut and left out), -1 when the job is refused
};

// Each row starts the tool afresh and is judged with EXPECT, not ASSERT, so a failing row doesn't
// hide the ones after it and the cleanup at the end is still reached.
TEST(CutLists, ReadAsShopsWriteThemOrRefusedSayingWhy) {
  // Rows don't depend on their order. Some share an input and differ in the options or the stock,
  // to pin down what makes the difference: unknown-column.csv is planned as it is but refused with
  // --strict.
  const ListCase cases[] = {
      {"quantity under an alias", "qty-alias.csv stock-plenty.csv", 0, "pieces cut       50", 50},
      {"one angle column for both ends, names in any case and spacing", "angle-both-ends.csv stock-plenty.csv", 0,
       "  1000  45° right  45° left   frame\n", 2},
      {"an unknown column is named on stderr", "unknown-column.csv stock-plenty.csv", 0,
       "unknown-column.csv:1: ignored column 'supplier'", 2},
      {"an unknown column with --strict", "unknown-column.csv stock-plenty.csv --strict", 2,
       "unknown-column.csv:1: supplier: unknown column", -1},
      {"more fields than the header names", "thousands-in-row.csv stock-plenty.csv", 2,
       "thousands-in-row.csv:2: the row has 3 fields but the header names 2 columns", -1},
      {"a quoted thousands separator", "thousands-quoted.csv stock-plenty.csv", 2,
       "length: \"1,500\" is not a number: thousands separators are not accepted (saw ',')", -1},
      {"a piece longer than every bar", "longer-than-stock.csv stock-plenty.csv", 3,
       "2 x W4 side 7200 (longer than every stock bar)", 5},
      {"the bound speaks of the pieces cut", "longer-than-stock.csv stock-plenty.csv", 3,
       "lower bound      for the 3 pieces cut: 1 bar", 5},
      {"too little stock", "many-pieces.csv stock-one-bar.csv", 3,
       "24 pieces could not be cut:\n  24 x 1000 (too little stock)\n  4 more bars of 6000 would cut the rest", 30},
      {"stock lengths without a quantity column: one bar each, said", "many-pieces.csv stock-lengths-only.csv", 3,
       "stock-lengths-only.csv:1: no quantity column: one bar of each length", 30},
      {"stock as many as needed: * or a blank quantity", "many-pieces.csv stock-unlimited.csv", 0,
       "unplaced pieces  0", 30},
      {"decimals shown by the file, no --decimals", "decimal-point.csv stock-plenty.csv", 0, "lengths in 0.1 mm", 3},
      {"a European export: ; and a decimal comma", "european.csv stock-plenty.csv", 0,
       "lengths in 0.1 mm\nkerf 0.0\n", 3},
      {"a kerf as long as a bar", "kerf-as-long-as-a-bar.json", 2,
       "kerf-as-long-as-a-bar.json: kerf: 6000 mm is as long as the shortest bar less the trim (6000 mm)", -1},
      {"a profile height above mitred pieces", "profile-higher-than-pieces.json", 2,
       "profile_height: 5000 mm is more than the longest piece (1800 mm)", -1},
      {"a profile height above square pieces is warned", "profile-higher-square.json", 0,
       "segra: warning: profile-higher-square.json: profile_height: 5000 mm is more than the longest piece", 1},
      {"a piece whose end cuts cross, in a cut list", "crossing-cuts.csv stock-plenty.csv --profile-height 60", 2,
       "crossing-cuts.csv:3: length: 1000 mm is too short for end cuts at 1 and 1 degrees", -1},
      {"a piece whose end cuts cross, in a job file", "crossing-cuts.json", 2,
       "crossing-cuts.json:3: length: 1000 mm is too short for end cuts at 1 and 1 degrees", -1},
      {"a mitred bar inside the forbidden leftover window is warned (the strategies alone)", "window-mitred.json", 0,
       "segra: warning: bar 1: leftover 718.7 mm lies inside the forbidden leftover window (50 to 799 mm)", 3},
      {"a square bar inside the window: its leftover is after the last cut",
       "window-square.csv stock-plenty.csv --kerf 4 --forbidden-leftover 50,799", 0,
       "segra: warning: bar 1: leftover 796 mm lies inside the forbidden leftover window (50 to 799 mm)", 9},
      {"a JSON key given twice", "duplicate-key.json", 2, "duplicate-key.json:2: pieces[0].quantity: key given twice",
       -1},
      {"inches with fractions, in the lists and the flags", "inches.csv stock-inches.csv --unit in --kerf 1/8", 0,
       "lengths in in, to 1/8\nkerf 1/8\n", 6},
      {"metres with decimals", "metres.csv stock-metres.csv --unit m", 0, "lengths in 0.01 m", 6},
      {"the lists in the wrong order", "stock-plenty.csv angle-both-ends.csv", 2,
       "angle-both-ends.csv:1: Angle: a stock list has no such column: is this the cut list?", -1},
      {"a last row cut short is planned, and warned", "short-last-row.csv stock-plenty.csv", 0,
       "short-last-row.csv:4: the last row has 1 field where the rows above have 5: was the file cut short?", 4},
      {"a point before three digits in a file of decimal commas", "semicolon-thousands.csv stock-plenty.csv", 2,
       "semicolon-thousands.csv:2: length: \"1.500\" has a thousands separator", -1},
      {"a point before three digits in a ; file without a decimal mark", "semicolon-point-unclear.csv stock-plenty.csv",
       2, "semicolon-point-unclear.csv:2: length: \"1.500\" may be 1.5 or 1500", -1},
      {"the same file as cut list and stock", "qty-alias.csv qty-alias.csv", 2,
       "qty-alias.csv: given twice, as the cut list and as stock", -1},
      {"one rack given twice under two names", "many-pieces.csv stock-one-bar.csv --stock ./stock-one-bar.csv", 2,
       "./stock-one-bar.csv: given twice (it is stock-one-bar.csv), as stock", -1},
      {"rows of quantity 0 skipped in both lists", "quantity-zero.csv stock-zero-row.csv", 0,
       "segra: warning: quantity-zero.csv: quantity: skipped 2 rows of quantity 0 (lines 2 and 4)\n"
       "segra: warning: stock-zero-row.csv: quantity: skipped 1 row of quantity 0 (line 2)",
       2},
      {"two label columns: one read, and said", "part-description.csv stock-plenty.csv", 0,
       "part-description.csv:1: labels read from column 'Part', column 'Description' ignored", 2},
      {"a German export", "german.csv stock-plenty.csv", 0, "1  1234.5  45\u00b0 right  45\u00b0 left   Rahmen", 2},
      {"a UTF-16 file", "utf16.csv stock-plenty.csv", 0, "1    1000  0\u00b0         0\u00b0       Fl\u00fcgel\n", 2},
      {"an unknown column names the columns read", "unknown-german.csv stock-plenty.csv", 0,
       "ignored column 'Lieferant': unknown column (a cut list has length, quantity, angle", 1},
      {"a line break in a label is a space", "label-newline.csv stock-plenty.csv", 0, "0\u00b0       frame top\n", 1},
      {"the line whose decimals make a bar too long", "six-decimals.csv stock-plenty.csv", 2,
       "stock-plenty.csv:2: length: \"6000\" is beyond the largest length 2147 at 6 decimals, which "
       "six-decimals.csv:2 (1000.000001) needs: round that length, or give --decimals",
       -1},
      {"three inputs", "many-pieces.csv stock-one-bar.csv stock-plenty.csv", 2,
       "3 inputs given (many-pieces.csv stock-one-bar.csv stock-plenty.csv): the first is the cut list and the second "
       "the stock list; give more stock with --stock: segra solve many-pieces.csv stock-one-bar.csv --stock "
       "stock-plenty.csv",
       -1},
      {"a length with a fraction not in quotes", "inches.csv stock-inches.csv --unit in --profile-height 1 3/4", 2,
       "--profile-height 1 3/4: a length with a fraction is one argument; put it in quotes: --profile-height \"1 3/4\"",
       -1},
      {"a decimal comma in a flag", "european.csv stock-plenty.csv --kerf 4,2", 0, "lengths in 0.1 mm\nkerf 4.2\n", 3},
      {"a comma before three digits in a flag", "european.csv stock-plenty.csv --kerf 1,500", 2,
       "--kerf: 1,500 may be a decimal or 1500 with a thousands separator; write 1.500 or 1500", -1},
      {"CSV written as the cut list is: ; and decimal commas", "european.csv stock-plenty.csv --csv -", 0,
       "bar;piece;stock_length;stock_label;position;length;start_degrees;start_side;end_degrees;end_side;label;"
       "piece_line;bar_waste;leftover;unit\n1;1;6000,0;;0,0;1234,5;0;square;0;square;Fl\u00fcgel;1;",
       3},
      {"materials: profile and colour, an order column with blanks", "materials-cuts.csv materials-stock.csv", 0,
       "== Material Frame 70 white ==", 8},
      {"a material without stock is refused before planning", "materials-unknown.csv materials-stock.csv", 2,
       "materials-unknown.csv:3: material: no stock of material \"Frame 70 grey\"", -1},
      {"a piece longer than every bar of its material", "materials-too-long.csv materials-stock.csv", 2,
       "materials-too-long.csv:2: length: 3200 is longer than every bar of material \"Bead\"", -1},
      {"materials differing only in case are warned of", "materials-case.csv materials-case-stock.csv", 0,
       "\"frame 70 White\" and \"Frame 70 white\" differ only in case or spaces", 4},
      {"CSV with decimal commas on request", "decimal-point.csv stock-plenty.csv --csv - --decimal-comma", 0,
       "1;1;6000,0;;0,0;1234,5;0;square;0;square;;1;", 3},
  };
  const fs::path lists = fs::path(SEGRA_TESTS_DIR) / "cli" / "lists";
  // The process id keeps test programs running at the same time out of each other's files.
  const fs::path out = fs::temp_directory_path() / ("segra-lists-" + std::to_string(::getpid()));
  fs::create_directories(out);
  for (const ListCase& c : cases) {
    // The expectations below are the same lines for every row, so this is what names the failing
    // one.
    SCOPED_TRACE(c.what);
    // The folder is shared by all rows. Without this, the refused --strict row would find the plan
    // of the row before it and count 2 pieces instead of -1. The two text files need no such step,
    // since the redirection truncates them.
    fs::remove(out / "plan.json");
    // The cd lets rows and expected messages use bare file names. --no-improve leaves the
    // strategies alone at work; the rows on the forbidden leftover window need it, because the
    // improvement search would avoid the leftover they expect a warning about. The single quotes
    // allow spaces in paths, but not an apostrophe.
    const std::string cmd = "cd '" + lists.string() + "' && '" + Tool().string() + "' solve " + c.args +
                            " -q --no-improve --json '" + (out / "plan.json").string() + "' >'" +
                            (out / "stdout.txt").string() + "' 2>'" + (out / "stderr.txt").string() + "'";
    // The result is a wait status, not the exit code, and has to be unpacked first.
    const int raw = std::system(cmd.c_str());
    // A run ended by a signal, or a shell that couldn't be started, becomes -1, which no row
    // expects.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string text = Slurp(out / "stderr.txt") + Slurp(out / "stdout.txt");
    EXPECT_EQ(status, c.status) << text;
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
    int pieces = -1;
    // A refused job leaves no file, and parsing the empty string Slurp would return for it would
    // throw.
    if (fs::exists(out / "plan.json")) {
      const nlohmann::json plan = nlohmann::json::parse(Slurp(out / "plan.json"));
      // at() throws on a missing key, so a renamed total fails the test instead of counting as 0.
      pieces = plan.at("totals").at("pieces_placed").get<int>() + plan.at("totals").at("pieces_unplaced").get<int>();
    }
    // Adding placed and unplaced pieces catches any that were lost or read twice:
    // longer-than-stock.csv must give 3 cut and 2 left out, 5 in all.
    EXPECT_EQ(pieces, c.pieces) << text;
  }
  fs::remove_all(out);
}

}  // namespace
