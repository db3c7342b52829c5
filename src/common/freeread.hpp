// The free-format reader.  One read() is one free-format record read: it
// starts on a new line, takes values separated by blanks or commas from as
// many lines as it needs, and discards the rest of the last line it touched.
// Empty lines are skipped; a slash ends the read and leaves the remaining
// variables unchanged; r*v stands for r copies of v and r* for r null values;
// two commas with nothing but blanks between give a null value (variable
// unchanged), and so does a comma before the first value; text is the next
// word without blank, comma or slash, or a string in apostrophes or
// quotation marks (the quote doubled inside stands for itself; the string
// may go on over several lines).  A real may be written 1.5, 1.5E3, 1.5D3,
// 1.5Q3 or 1.5+3 (exponent with its sign alone); a real that is not finite
// (NaN, Inf, Infinity, or beyond the double range) is refused like a value
// of the wrong type; an integer has no point or exponent.  Values beyond the variables (the rest of an r*v) are dropped.
// A read with no variables skips exactly one line.
// Running out of lines, or a value of the wrong type, is a fatal input error
// naming the file's role and path, the line and what was being read.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/farray.hpp"

namespace quelm {

class FreeReader {
 public:
  // A reader over a file already checked to exist (the channel table opens inputs).
  FreeReader(std::string path, std::string role);
  // A reader over text in memory (a header line cut after its label, a test case).
  static FreeReader from_text(std::string text, std::string role, std::string path = "(text)");
  ~FreeReader();
  FreeReader(FreeReader&& o) noexcept;
  FreeReader& operator=(FreeReader&&) = delete;
  FreeReader(const FreeReader&) = delete;
  FreeReader& operator=(const FreeReader&) = delete;

  // One target of a read: a scalar or a run of array values.
  struct Target {
    enum class Kind { Int, Real, Text } kind;
    void* p;
    std::size_t n;
  };

  // Reads one record into the targets: int&, double&, std::string&,
  // std::span<int>, std::span<double>, std::span<std::string>.
  template <class... A>
  void read(std::string_view what, A&&... targets) {
    std::vector<Target>& t = scratch_;
    t.clear();
    (push(t, targets), ...);
    read_targets(what, t);
  }
  void read_targets(std::string_view what, std::span<const Target> targets);

  // The next line as it stands (an empty line included); fatal at end of file.
  std::string read_line(std::string_view what);
  // True when no line is left.
  bool at_end();

  // Number of the last line taken from the source (0 before the first).
  int line_number() const { return line_no_; }
  const std::string& path() const { return path_; }
  const std::string& role() const { return role_; }
  // The last line taken from the source, as it stands.
  const std::string& last_line() const { return line_; }

  // A place in the input to come back to: the next read after
  // reset(mark()) takes the line it would have taken when the mark was made,
  // with the same line numbers.
  struct Mark {
    long file_pos = 0;
    std::size_t text_pos = 0;
    bool peeked = false;
    std::string peek, line;
    int line_no = 0;
  };
  Mark mark() const;
  void reset(const Mark& m);

  // Stops the run: "input error in the <role> "<path>", line <n>, reading <what>: <problem>".
  [[noreturn]] void fail(std::string_view what, std::string_view problem) const;

 private:
  FreeReader() = default;
  bool next_line(std::string& line);
  [[noreturn]] void fail_eof(std::string_view what, std::size_t stored, std::size_t total) const;

  static void push(std::vector<Target>& t, int& v) { t.push_back({Target::Kind::Int, &v, 1}); }
  static void push(std::vector<Target>& t, double& v) { t.push_back({Target::Kind::Real, &v, 1}); }
  static void push(std::vector<Target>& t, std::string& v) { t.push_back({Target::Kind::Text, &v, 1}); }
  static void push(std::vector<Target>& t, std::span<int> v) { t.push_back({Target::Kind::Int, v.data(), v.size()}); }
  static void push(std::vector<Target>& t, std::span<double> v) {
    t.push_back({Target::Kind::Real, v.data(), v.size()});
  }
  static void push(std::vector<Target>& t, std::span<std::string> v) {
    t.push_back({Target::Kind::Text, v.data(), v.size()});
  }

  std::FILE* f_ = nullptr;
  char* gbuf_ = nullptr;  // getline buffer of the file source
  std::size_t gcap_ = 0;
  std::string text_;  // in-memory source
  std::size_t text_pos_ = 0;
  bool from_text_ = false;
  bool peeked_ = false;
  std::string peek_;
  std::string path_, role_;
  int line_no_ = 0;
  std::string line_;  // the line being read
  std::string tok_;   // the value being read
  std::vector<Target> scratch_;
};

}  // namespace quelm
