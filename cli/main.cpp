// segra: cutting plans from the command line.
//
//   segra solve job.json [options]
//   segra solve cuts.csv stock.csv [options]
//   segra solve --format bpp|csp instance.txt [options]
//
// Prints the plan on stdout and writes --json, --csv, --svg, --saw-list,
// --offcuts-out and --pdf files. Bad input ends the run with one line on
// stderr naming the file, the line and the field, exit status 2, and no file
// written. A plan that leaves pieces
// out is written as well, after a warning on stderr, with exit status 3.

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check.h"
#include "diagram.h"
#include "formats.h"
#include "checked_bound.h"
#include "materials.h"
#include "offcuts.h"
#include "output_files.h"
#include "plan.h"
#include "plausible.h"
#include "saw_list.h"
#include "serve.h"
#ifdef SEGRA_HAVE_PDF
#include "sheets.h"
#endif
#include "settings.h"
#include "unlimited_stock.h"
#include "unplaced.h"

namespace fs = std::filesystem;
using namespace segra::io;

namespace {

constexpr int kBadInput = 2;
constexpr int kPiecesLeftOut = 3;  // the plan was written, but some pieces are not cut
constexpr int kStopped = 4;        // Ctrl-C ended the run; the best plan so far was written

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// The tool's own fault, not the input's: exit status 1.
struct InternalFault {
  std::string message;
};

// Options as typed; lengths are parsed once the number of decimals is known.
struct Options {
  std::vector<std::string> inputs;
  std::string cuts;
  std::vector<std::string> stock;  // --stock, any number: their lists are joined
  std::string format = "auto";
  std::vector<std::optional<std::string>> settings;  // by entry of SettingsTable()
  std::optional<int> decimals;                        // its "decimals" entry, read first
  std::string json_out, csv_out, svg_out;
  std::string saw_list_out;  // CSV when the name ends in .csv, text otherwise
  std::string offcuts_out;   // the kept leftovers as a stock CSV
  std::string pdf_out;
  std::string paper = "a4";  // a4 or letter
  std::string plan_in;  // segra check: the plan file to verify
  const Plan* plan = nullptr;  // segra check: its plan, whose settings fill in what the job leaves unsaid
  bool quiet = false;
  bool no_improve = false;  // --no-improve: the strategies' plan as it is
  bool strict = false;      // --strict: unknown columns are errors
  bool decimal_comma = false;  // --decimal-comma, or a cut list written with decimal commas
};

// What the readers noticed but did not refuse, before anything else is printed.
void Warn(const std::vector<InputError>& warnings) {
  for (const InputError& w : warnings) std::cerr << "segra: warning: " << w.Describe() << "\n";
}

std::string Name(const std::string& path) { return path; }

std::string ReadInput(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) Fail(path + ": cannot be read (is a directory)");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": cannot be read (" + std::strerror(errno) + ")");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Fail(path + ": cannot be read");
  return text.str();
}

// A report cut off by a full disk or a closed pipe is a failed run.
void Print(const std::string& text) {
  std::string why;
  if (!WriteStandardOutput(text, why)) Fail("standard output: " + why);
}

void Check(bool ok, const InputError& error) {
  if (!ok) Fail(error.Describe());
}

// "--kerf 4,2": a decimal comma, as shops that write them type it, in a
// flag that takes one number. "1,500" could be a thousands separator and is
// refused; flags of several values ("--forbidden-leftover 50,799") keep the
// comma between their values.
void ReadDecimalCommas(Options& o) {
  for (size_t k = 0; k < o.settings.size(); ++k) {
    const SettingSpec& spec = SettingsTable()[k];
    std::optional<std::string>& text = o.settings[k];
    if (!text || spec.fields.size() != 1 || spec.fields[0].kind == SettingKind::kSwitch ||
        spec.fields[0].kind == SettingKind::kChoice || std::count(text->begin(), text->end(), ',') != 1 ||
        text->find('.') != std::string::npos)
      continue;
    const size_t comma = text->find(',');
    const std::string whole = text->substr(0, comma), decimals = text->substr(comma + 1);
    const auto digits = [](const std::string& t) {
      return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole.substr(whole[0] == '-' || whole[0] == '+' ? 1 : 0)) || !digits(decimals)) continue;
    if (decimals.size() == 3)
      Fail(std::string(spec.flag) + ": " + *text + " may be a decimal or " + whole + decimals +
           " with a thousands separator; write " + whole + "." + decimals + " or " + whole + decimals);
    (*text)[comma] = '.';
  }
}

// Flags override the job's settings; decimals are already in force.
void ApplyOptions(const Options& o, Settings& s) {
  for (size_t k = 0; k < o.settings.size(); ++k) {
    const SettingSpec& spec = SettingsTable()[k];
    std::string why;
    if (o.settings[k] && std::string_view(spec.key) != "decimals" && !ApplySettingFlag(spec, *o.settings[k], s, why))
      Fail(std::string(spec.flag) + ": " + why);
  }
}

bool Given(const Options& o, std::string_view key) {
  for (size_t k = 0; k < o.settings.size(); ++k)
    if (key == SettingsTable()[k].key) return o.settings[k].has_value();
  return false;
}

// The --decimals flag, needed before any list is read.
std::optional<int> DecimalsOption(const Options& o) {
  const std::optional<std::string>& text = o.settings.front();
  if (!text) return std::nullopt;
  Settings s;
  std::string why;
  if (!ApplySettingFlag(SettingsTable().front(), *text, s, why)) Fail("--decimals: " + why);
  return s.decimals;
}

// --unit in: lengths in the lists and flags may be fractions.
bool InchesGiven(const Options& o) {
  for (size_t k = 0; k < o.settings.size(); ++k)
    if (std::string_view(SettingsTable()[k].key) == "unit" && o.settings[k]) return o.settings[k] == "in";
  return o.plan && o.plan->unit == kInches;
}

// The decimals the length flags use ("--kerf 2.5": 1), which lists read
// without --decimals must take at least, and the flag that uses the most.
int FlagDecimals(const Options& o, std::string& flag) {
  int most = 0;
  for (size_t k = 0; k < o.settings.size(); ++k) {
    const SettingSpec& spec = SettingsTable()[k];
    if (!o.settings[k] || spec.fields.empty() || spec.fields[0].kind != SettingKind::kLength) continue;
    std::string_view text = *o.settings[k];
    for (size_t start = 0; start <= text.size();) {
      const size_t comma = text.find(',', start);
      if (const int d = LengthDecimals(text.substr(start, comma - start), InchesGiven(o)); d > most) {
        most = d;
        flag = std::string(spec.flag) + " " + std::string(text);
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return most;
}

ReadOptions ListOptions(const Options& o) {
  ReadOptions read;
  read.decimals = o.decimals.value_or(-1);
  read.min_decimals = o.decimals ? 0 : FlagDecimals(o, read.decimals_from);
  read.strict = o.strict;
  read.fractions = InchesGiven(o);
  return read;
}

std::string Extension(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The lines [begin, end) of the joined stock list came from this file.
struct StockFile {
  std::string name;
  size_t begin = 0;
  size_t end = 0;
};

// Two paths naming one file (the same name, a link, "./x"), or, for paths
// that do not exist yet, one place.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;  // standard output
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// More positional inputs than a job takes: said with the command that reads
// them all (the extra ones as --stock).
void RefuseExtraInputs(const std::vector<std::string>& inputs, bool cuts_given) {
  const bool job = !cuts_given && !inputs.empty() && Extension(inputs[0]) == ".json";
  const size_t room = job || cuts_given ? 1 : 2;
  if (inputs.size() <= room) return;
  std::string given, command = "segra solve";
  for (size_t k = 0; k < inputs.size(); ++k) {
    given += (k ? " " : "") + inputs[k];
    command += (k < room ? " " : " --stock ") + inputs[k];
  }
  const char* what = job          ? "a job file holds the whole job"
                     : cuts_given ? "beside --cuts the input is the stock list"
                                  : "the first is the cut list and the second the stock list";
  Fail(std::to_string(inputs.size()) + " inputs given (" + given + "): " + what +
       "; give more stock with --stock: " + command);
}

// The same file given twice, as the cut list and the stock, or twice as
// stock: its bars would count twice (a one-bar rack used as two).
void RefuseRepeatedInputs(const std::vector<std::string>& inputs, const std::string& cuts,
                          const std::vector<std::string>& stock) {
  std::vector<std::string> files = inputs;
  if (!cuts.empty()) files.insert(files.begin(), cuts);
  files.insert(files.end(), stock.begin(), stock.end());
  for (size_t k = 1; k < files.size(); ++k)
    for (size_t j = 0; j < k; ++j)
      if (SameFile(files[j], files[k]))
        Fail(files[k] + ": given twice" + (files[k] == files[j] ? "" : " (it is " + files[j] + ")") +
             (j == 0 ? ", as the cut list and as stock" : ", as stock") + "; every input is read once");
}

// `decimal_comma` is set when the cut list is written with decimal commas.
Problem LoadJob(const Options& o, bool* decimal_comma = nullptr) {
  std::vector<std::string> inputs = o.inputs;
  std::string cuts = o.cuts;
  std::vector<std::string> stock = o.stock;
  std::string format = o.format;
  RefuseExtraInputs(inputs, !cuts.empty());
  RefuseRepeatedInputs(inputs, cuts, stock);
  if (format == "auto") {
    if (cuts.empty() && inputs.size() == 1 && Extension(inputs[0]) == ".json") format = "json";
    else if (!cuts.empty() || !stock.empty() || inputs.size() == 2) format = "csv";
    else if (inputs.size() == 1 && Extension(inputs[0]) == ".csv") format = "csv";
    else if (inputs.empty()) Fail("no input: give a job file (.json) or a cut list and a stock list (.csv)");
    else Fail(inputs[0] + ": cannot tell its format; give --format json, csv, bpp or csp");
  }
  Problem problem;
  std::vector<StockFile> stock_files;
  std::vector<std::string> settings_given;  // by the job file
  if (format == "json") {
    if (inputs.size() != 1 || !cuts.empty()) Fail("--format json takes exactly one job file (and any --stock)");
    std::istringstream in(ReadInput(inputs[0]));
    InputError error;
    ReadNotes job_notes;
    Check(ReadProblemJson(in, Name(inputs[0]), ListOptions(o), problem, job_notes, error), error);
    settings_given = job_notes.settings;
    Warn(job_notes.warnings);
    stock_files.push_back({inputs[0], 0, problem.stock.size()});
    // More stock (an offcut rack) in the job's unit.
    ReadOptions read = ListOptions(o);
    read.decimals = problem.settings.decimals;
    read.decimals_from = job_notes.decimals_from;
    for (const std::string& file : stock) {
      std::vector<StockSpec> more;
      ReadNotes notes;
      InputError error;
      std::istringstream in(ReadInput(file));
      Check(ReadStockCsv(in, Name(file), read, more, notes, error), error);
      Warn(notes.warnings);
      stock_files.push_back({file, problem.stock.size(), problem.stock.size() + more.size()});
      problem.stock.insert(problem.stock.end(), more.begin(), more.end());
    }
  } else if (format == "csv") {
    if (cuts.empty() && !inputs.empty()) cuts = inputs[0], inputs.erase(inputs.begin());
    if (!inputs.empty()) stock.insert(stock.begin(), inputs[0]), inputs.erase(inputs.begin());
    if (!inputs.empty()) Fail(inputs[0] + ": one input too many (a cut list and a stock list are read)");
    if (cuts.empty()) Fail("no cut list given");
    if (stock.empty() && !Given(o, "length_search"))
      Fail("no stock list given (or search the stock length with --length-search)");
    ReadOptions read = ListOptions(o);
    const std::string cuts_text = ReadInput(cuts);
    std::vector<std::string> stock_texts;
    for (const std::string& file : stock) stock_texts.push_back(ReadInput(file));
    std::vector<ReadNotes> notes;
    // Every list in the unit of the one with the most decimals: read once to
    // learn them, again when one list has more than another.
    const auto read_all = [&] {
      notes.assign(1 + stock.size(), ReadNotes{});
      InputError error;
      std::istringstream in(cuts_text);
      Check(ReadCutListCsv(in, Name(cuts), read, problem.pieces, notes[0], error), error);
      problem.stock.clear();
      stock_files.clear();
      for (size_t k = 0; k < stock.size(); ++k) {
        if (notes[k].decimals > read.min_decimals) {
          read.min_decimals = notes[k].decimals;
          read.decimals_from = notes[k].decimals_from;
        }
        std::vector<StockSpec> more;
        std::istringstream in(stock_texts[k]);
        Check(ReadStockCsv(in, Name(stock[k]), read, more, notes[k + 1], error), error);
        stock_files.push_back({stock[k], problem.stock.size(), problem.stock.size() + more.size()});
        problem.stock.insert(problem.stock.end(), more.begin(), more.end());
      }
    };
    read_all();
    int decimals = 0;
    for (const ReadNotes& n : notes)
      if (n.decimals > decimals) decimals = n.decimals, read.decimals_from = n.decimals_from;
    if (std::any_of(notes.begin(), notes.end(), [&](const ReadNotes& n) { return n.decimals != decimals; })) {
      read.decimals = decimals;
      read_all();
    }
    problem.settings.decimals = decimals;
    if (decimal_comma) *decimal_comma = notes[0].decimal_comma;
    for (const ReadNotes& n : notes) Warn(n.warnings);
    problem.settings.fractions = std::any_of(notes.begin(), notes.end(), [](const ReadNotes& n) { return n.fractions; });
    problem.name = fs::path(cuts).stem().string();
    problem.pieces_file = cuts;
    problem.stock_file = stock.empty() ? "" : stock.front();
    problem.settings_file = "command line";
  } else if (format == "bpp" || format == "csp") {
    if (inputs.size() != 1 || !cuts.empty() || !stock.empty()) Fail("--format " + format + " takes exactly one file");
    if (o.decimals && *o.decimals != 0) Fail("--decimals: benchmark files hold whole numbers only");
    std::istringstream in(ReadInput(inputs[0]));
    InputError error;
    Check(format == "bpp" ? ReadBppInstance(in, Name(inputs[0]), problem, error)
                          : ReadCspInstance(in, Name(inputs[0]), problem, error),
          error);
    problem.settings_file = "command line";
  } else {
    Fail("--format: must be auto, json, csv, bpp or csp, not " + format);
  }
  if (o.plan) TakeSettingsFromPlan(*o.plan, settings_given, problem.settings);
  ApplyOptions(o, problem.settings);
  ResolveUnlimitedStock(problem);  // the pieces and the trim are final now
  InputError error;
  // A fault of a stock line is named in its own file; the totals over all.
  if (stock_files.size() > 1) {
    for (const StockFile& f : stock_files) {
      Problem part = problem;
      part.stock.assign(problem.stock.begin() + static_cast<std::ptrdiff_t>(f.begin),
                        problem.stock.begin() + static_cast<std::ptrdiff_t>(f.end));
      part.stock_file = f.name;
      if (!part.stock.empty()) Check(ValidateProblem(part, error), error);
    }
    problem.stock_file.clear();
    for (const StockFile& f : stock_files) problem.stock_file += (problem.stock_file.empty() ? "" : " + ") + f.name;
  }
  Check(ValidateProblem(problem, error), error);
  std::vector<InputError> doubts;
  Check(CheckPlausible(problem, doubts, error), error);
  Warn(doubts);
  return problem;
}

// No output may overwrite an input, and no two outputs may share a file.
void CheckPaths(const Options& o) {
  std::vector<std::string> inputs = o.inputs;
  if (!o.cuts.empty()) inputs.push_back(o.cuts);
  inputs.insert(inputs.end(), o.stock.begin(), o.stock.end());
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!o.json_out.empty()) outputs.emplace_back("--json", o.json_out);
  if (!o.csv_out.empty()) outputs.emplace_back("--csv", o.csv_out);
  if (!o.svg_out.empty()) outputs.emplace_back("--svg", o.svg_out);
  if (!o.saw_list_out.empty()) outputs.emplace_back("--saw-list", o.saw_list_out);
  if (!o.offcuts_out.empty()) outputs.emplace_back("--offcuts-out", o.offcuts_out);
  if (!o.pdf_out.empty()) outputs.emplace_back("--pdf", o.pdf_out);
  // The rack after the job may replace the rack it was read from (written
  // whole or not at all, once every input is read); no other input may be.
  std::vector<std::string> stock_lists = o.stock;
  const size_t cut_list_inputs = o.cuts.empty() ? 1 : 0;
  if (o.inputs.size() > cut_list_inputs && Extension(o.inputs[cut_list_inputs]) != ".json")
    stock_lists.push_back(o.inputs[cut_list_inputs]);
  for (size_t k = 0; k < outputs.size(); ++k) {
    for (const std::string& in : inputs) {
      const bool rack = outputs[k].first == "--offcuts-out" &&
                        std::any_of(stock_lists.begin(), stock_lists.end(), [&](const std::string& s) { return s == in; });
      if (SameFile(outputs[k].second, in) && !rack)
        Fail(outputs[k].first + ": " + outputs[k].second + " is also an input; it would be overwritten");
    }
    for (size_t j = 0; j < k; ++j)
      if (SameFile(outputs[k].second, outputs[j].second))
        Fail(outputs[k].first + ": " + outputs[k].second + " is also given to " + outputs[j].first);
    // Before the run, so that a mistyped folder costs no solving time.
    std::string why;
    if (!CheckOutputPath(outputs[k].second, why)) Fail(outputs[k].first + ": " + why);
  }
}

// A diagram taller than a page goes to plan.svg, plan-2.svg, plan-3.svg, ...
std::string SvgPagePath(const std::string& path, size_t page) {
  if (page == 1) return path;
  const fs::path p(path);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(page) + p.extension().string())).string();
}

std::string PlanPdf(const Plan& plan, const std::string& paper) {
#ifdef SEGRA_HAVE_PDF
  segra::pdf::SheetOptions sheet;
  sheet.paper = paper == "letter" ? segra::pdf::Paper::kLetter : segra::pdf::Paper::kA4;
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  char date[16] = "";
  if (gmtime_r(&now, &day)) std::strftime(date, sizeof date, "%Y-%m-%d", &day);
  sheet.date = date;
  std::string pdf, why;
  if (!segra::pdf::WritePlanPdf(plan, sheet, pdf, why)) Fail("--pdf: " + why);
  return pdf;
#else
  (void)plan, (void)paper;
  return "";
#endif
}

// The progress line on stderr: redrawn from the latest event by a thread of
// its own, four times a second, so that the seconds tick on while one long
// strategy runs without events.
class ProgressLine {
 public:
  ProgressLine(bool on, int decimals) : decimals_(decimals), start_(std::chrono::steady_clock::now()) {
    if (on) ticker_ = std::thread([this] { Tick(); });
  }
  ~ProgressLine() { Stop(); }
  bool on() const { return ticker_.joinable(); }
  void Show(const ProgressEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = e;
  }
  // Ends the ticking and clears the line.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
  }

 private:
  void Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      std::string line = DescribeProgress(last_, decimals_, seconds);
      // A wrapped line could not be redrawn in place.
      winsize size{};
      const size_t width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
      if (line.size() > width) line.resize(width);
      std::fprintf(stderr, "\r\033[K%s", line.c_str());
      std::fflush(stderr);
      wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; });
    }
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }

  const int decimals_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  ProgressEvent last_;
  bool stop_ = false;
  std::thread ticker_;
};

// Ctrl-C during the run: the first asks the engine to end at its next check
// with the best plan so far, which is then written as usual; a second one
// ends the tool at once, as Ctrl-C does. Outside the run Ctrl-C keeps its
// usual effect (the output writer removes its temporary files first).
volatile std::sig_atomic_t interrupted = 0;
struct sigaction before_interrupt {};

extern "C" void OnInterrupt(int signal) {
  if (interrupted) {
    ::sigaction(signal, &before_interrupt, nullptr);
    ::raise(signal);  // delivered once this handler returns
    return;
  }
  interrupted = 1;
  static const char note[] = "\nsegra: stopping with the best plan so far (Ctrl-C again to abort)\n";
  const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
  (void)n;
}

// Installs OnInterrupt for as long as it lives; an ignored SIGINT (a
// background job) stays ignored.
class InterruptStop {
 public:
  InterruptStop() {
    ::sigaction(SIGINT, nullptr, &before_interrupt);
    installed_ = before_interrupt.sa_handler != SIG_IGN;
    if (!installed_) return;
    struct sigaction a {};
    a.sa_handler = OnInterrupt;
    sigemptyset(&a.sa_mask);
    ::sigaction(SIGINT, &a, nullptr);
  }
  ~InterruptStop() {
    if (installed_) ::sigaction(SIGINT, &before_interrupt, nullptr);
  }
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;
  bool Requested() const { return interrupted != 0; }

 private:
  bool installed_ = false;
};

int Solve(const Options& o) {
  CheckPaths(o);
#ifndef SEGRA_HAVE_PDF
  if (!o.pdf_out.empty()) Fail("--pdf: this build has no PDF writer (cairo was missing when it was built)");
#endif
  bool decimal_comma = o.decimal_comma;
  const Problem problem = LoadJob(o, decimal_comma ? nullptr : &decimal_comma);
  ProgressLine progress(!o.quiet && ::isatty(STDERR_FILENO), problem.settings.decimals);
  ProgressCallback callback;
  if (progress.on()) callback = [&progress](const ProgressEvent& e) { progress.Show(e); };
  Plan plan;
  bool stopped = false;
  {
    const InterruptStop interrupt;
    plan = SolveJob(problem, callback, [&interrupt] { return interrupt.Requested(); });
    stopped = interrupt.Requested();
  }
  progress.Stop();
  if (!plan.faults.empty()) throw InternalFault{DescribeFaults(plan) + "; nothing was written"};
  if (stopped) std::cerr << "segra: warning: stopped by Ctrl-C: the plan is the best one found until then\n";

  // Said before the plan, so that nobody saws from a plan that misses pieces.
  const std::vector<std::string> unplaced = DescribeUnplaced(problem, plan);
  for (size_t k = 0; k < unplaced.size(); ++k) std::cerr << (k == 0 ? "segra: warning: " : "") << unplaced[k] << "\n";
  for (const std::string& bar : WindowBreaks(plan)) std::cerr << "segra: warning: " << bar << "\n";

  std::vector<OutputFile> files;
  // Written straight to its file: a plan of a million pieces is never held whole as text.
  if (!o.json_out.empty()) files.push_back({o.json_out, "", [&plan](std::ostream& out) { WritePlanJson(out, plan); }});
  if (!o.csv_out.empty()) {
    std::ostringstream s;
    WritePlanCsv(s, plan);
    files.push_back({o.csv_out, s.str()});
  }
  if (o.svg_out == "-") {
    std::ostringstream s;
    WritePlanSvg(s, plan);
    files.push_back({o.svg_out, s.str()});
  } else if (!o.svg_out.empty()) {
    const std::vector<std::string> pages = PlanSvgPages(plan);
    for (size_t k = 0; k < pages.size(); ++k) files.push_back({SvgPagePath(o.svg_out, k + 1), pages[k]});
  }
  if (!o.pdf_out.empty()) files.push_back({o.pdf_out, PlanPdf(plan, o.paper)});
  if (!o.saw_list_out.empty())
    files.push_back({o.saw_list_out, Extension(o.saw_list_out) == ".csv" ? SawListCsv(plan) : SawListText(plan)});
  if (!o.offcuts_out.empty()) files.push_back({o.offcuts_out, OffcutsCsv(plan)});
  // CSV files in the convention of the shop's own lists.
  for (OutputFile& f : files)
    if (decimal_comma && (f.path == o.csv_out || f.path == o.offcuts_out ||
                          (f.path == o.saw_list_out && Extension(f.path) == ".csv")))
      f.content = WithDecimalComma(f.content);
  std::string why;
  if (!WriteOutputFiles(files, why)) Fail(why);
  // An output on standard output takes the report's place there.
  const bool to_stdout = std::any_of(files.begin(), files.end(), [](const OutputFile& f) { return f.path == "-"; });
  if (!to_stdout) {
    std::ostringstream report;
    WriteTextReport(report, plan);
    for (const OutputFile& f : files) report << "wrote " << f.path << "\n";
    Print(report.str());
  }
  if (stopped) return kStopped;
  return unplaced.empty() ? 0 : kPiecesLeftOut;
}

// Verifies a plan file against its job (see CheckPlan): the settings it
// records, every piece and bar against the job's lists, the cut geometry and
// the positions. What the job file and the flags leave unsaid is taken from
// the plan (its decimals too); what they say must be what the plan records.
// Exit 0 when sound, 1 with one line per fault.
int CheckPlanFile(Options o) {
  Plan plan;
  std::istringstream in(ReadInput(o.plan_in));
  InputError error;
  Check(ReadPlanJson(in, Name(o.plan_in), plan, error), error);
  const bool own_decimals = !o.decimals;
  if (own_decimals) o.decimals = plan.decimals;
  o.plan = &plan;
  const Problem problem = [&] {
    try {
      return LoadJob(o);
    } catch (Failure& f) {
      // Lists with more decimals than the plan's cannot be the plan's job.
      const bool finer = f.message.find("decimal") != std::string::npos ||
                         f.message.find("whole number") != std::string::npos;
      if (own_decimals && finer)
        f.message += "; the lists are read with the plan's " + std::to_string(plan.decimals) +
                     " decimals: is the plan another job's?";
      throw;
    }
  }();
  const std::vector<std::string> violations = CheckPlan(problem, plan);
  std::string text;
  for (const std::string& v : violations) text += o.plan_in + ": " + v + "\n";
  if (violations.empty()) {
    text = o.plan_in + ": the plan is sound\n";
    text += o.plan_in + ": " + DescribeCheckedOptimality(plan, WithCheckedBound(problem, plan)) + "\n";
  }
  Print(text);
  return violations.empty() ? 0 : 1;
}

// The job inputs and the engine settings, shared by solve and check; check
// takes only the settings a plan is checked under.
void AddJobOptions(CLI::App* command, Options& o, bool checking) {
  command->add_option("inputs", o.inputs, "job.json, or cuts.csv stock.csv, or one bpp/csp file");
  command->add_option("--cuts", o.cuts, "cut-list CSV");
  command->add_option("--stock", o.stock, "stock CSV; may be given several times (new stock, the offcut rack)")
      ->allow_extra_args(false);
  command->add_option("--format", o.format, "auto, json, csv, bpp or csp");
  command->add_flag("--strict", o.strict, "a CSV column the reader does not know is an error, not a warning");
  o.settings.assign(SettingsTable().size(), std::nullopt);
  for (size_t k = 0; k < SettingsTable().size(); ++k) {
    const SettingSpec& spec = SettingsTable()[k];
    if (checking && !CheckedSetting(spec.key)) continue;
    command->add_option(spec.flag, o.settings[k], SettingHelp(spec))->type_name(SettingTypeName(spec));
  }
}

// "--profile-height 1 3/4" typed without quotes reaches us as three
// arguments, the fraction then taken for an input file: said before parsing.
void RefuseSplitFractions(int argc, char** argv) {
  const auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  for (int k = 1; k + 2 < argc; ++k) {
    const std::string_view flag = argv[k], whole = argv[k + 1], fraction = argv[k + 2];
    const size_t slash = fraction.find('/');
    if (!flag.starts_with("--") || !digits(whole) || slash == std::string_view::npos ||
        !digits(fraction.substr(0, slash)) || !digits(fraction.substr(slash + 1)) || fs::exists(argv[k + 2]))
      continue;
    Fail(std::string(flag) + " " + std::string(whole) + " " + std::string(fraction) +
         ": a length with a fraction is one argument; put it in quotes: " + std::string(flag) + " \"" +
         std::string(whole) + " " + std::string(fraction) + "\"");
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"segra: plans how to cut stock bars into pieces with the least waste"};
  app.require_subcommand(1);
  app.set_version_flag("--version", SEGRA_VERSION);
  const std::string footer =
      "Example:\n"
      "  segra solve window-frames-cuts.csv window-frames-stock.csv --kerf 4 --profile-height 60 --json plan.json\n"
      "Lengths are in the job's unit (see --decimals). Every option is also a key of a job file's \"settings\";\n"
      "the formats and examples: examples/README.md\n"
      "Exit status: 0 every piece cut, 3 the plan leaves pieces out (listed on stderr first),\n"
      "2 bad input or an output that cannot be written, 1 a verified plan with faults (check)\n"
      "or an internal fault (solve: the plan failed the tool's own check; nothing is written),\n"
      "4 stopped by Ctrl-C: the best plan found until then was written (a second Ctrl-C aborts, writing nothing).";
  app.footer(footer);
  Options o;
  CLI::App* solve = app.add_subcommand("solve", "Plan a cut list on the stock and print the plan");
  AddJobOptions(solve, o, false);
  solve->footer(footer);
  solve->add_option("--json", o.json_out, "write the plan as JSON (- for standard output, in place of the report)");
  solve->add_option("--csv", o.csv_out, "write one row per cut piece (- for standard output)");
  solve->add_option("--svg", o.svg_out, "write the cutting diagram (- for standard output)");
  solve->add_option("--saw-list", o.saw_list_out,
                    "write the saw list: bar by bar, positions and saw settings (CSV for a .csv name, else text)");
  solve->add_option("--offcuts-out", o.offcuts_out,
                    "write the rack after the job as a stock CSV: the free bars not cut and the offcuts kept "
                    "(--min-remnant); may be the --stock rack it replaces");
  solve->add_option("--pdf", o.pdf_out,
                    "write printable sheets: header, diagram, purchase list, saw list, offcuts (PDF)");
  solve->add_option("--paper", o.paper, "paper of the --pdf sheets: a4 or letter (default a4)")
      ->check(CLI::IsMember({"a4", "letter"}));
  solve->add_flag("--decimal-comma", o.decimal_comma,
                  "write the CSV files with ';' and decimal commas (the default for a cut list written so)");
  solve->add_flag("-q,--quiet", o.quiet, "no progress line");
  solve->add_flag("--no-improve", o.no_improve, "no improvement search: the strategies' plan (--improve off)");
  CLI::App* check = app.add_subcommand("check", "Verify a plan file (from solve --json) against its job");
  AddJobOptions(check, o, true);
  check->footer(
      "The settings come from the plan file; the job file and the flags need give none. A setting they do give\n"
      "must be the plan's (the unit and the decimals too), or the plan is refused as made for other settings.\n"
      "Checked: every piece and bar against the lists, the cut geometry, every piece's position, and the\n"
      "forbidden leftover window. Exit status: 0 the plan is sound, 1 it has faults (one line each), 2 bad input."),
  check->add_option("--plan", o.plan_in, "the plan JSON to verify")->required();
  segra::serve::ServeOptions serve_options;
  CLI::App* serve = segra::serve::AddServeCommand(app, serve_options);
  try {
    RefuseSplitFractions(argc, argv);
    app.parse(argc, argv);
  } catch (const Failure& f) {
    std::cerr << "segra: " << f.message << "\n";
    return kBadInput;
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string what = e.what();
    if (const size_t nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
    std::cerr << "segra: " << what << " (see segra --help)\n";
    return kBadInput;
  }
  if (serve->parsed()) return segra::serve::RunServe(serve_options);
  try {
    ReadDecimalCommas(o);
    o.decimals = DecimalsOption(o);
    if (o.no_improve) {
      for (size_t k = 0; k < SettingsTable().size(); ++k)
        if (std::string_view(SettingsTable()[k].key) == "improve") o.settings[k] = "off";
    }
    return check->parsed() ? CheckPlanFile(o) : Solve(o);
  } catch (const Failure& f) {
    std::cerr << "segra: " << f.message << "\n";
    return kBadInput;
  } catch (const InternalFault& f) {
    std::cerr << "segra: " << f.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "segra: " << e.what() << "\n";
    return 1;
  }
}
