/*
 * Reads lines and typed values from a file or from a string in memory, in the manner of a Fortran
 * list-directed read. next_line is the one place that takes lines from either source; at_end looks
 * one line ahead through it, and read_line and read_targets consume lines through it, so the line
 * number in messages stays right. read_targets splits lines into values, separators and repeat
 * counts and stores the values through typed pointers. Malformed input and an unexpected end go to
 * fatal_error, which throws and does not return.
 */
#include "common/freeread.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/fatal.hpp"

namespace quelm {

FreeReader::FreeReader(std::string path, std::string role) : path_(std::move(path)), role_(std::move(role)) {
  f_ = std::fopen(path_.c_str(), "r");
  if (!f_) fatal_error("cannot open the " + role_ + " \"" + path_ + "\": " + std::strerror(errno));
}

FreeReader FreeReader::from_text(std::string text, std::string role, std::string path) {
  FreeReader r;
  r.text_ = std::move(text);
  r.from_text_ = true;
  r.role_ = std::move(role);
  r.path_ = std::move(path);
  return r;
}

FreeReader::FreeReader(FreeReader&& o) noexcept
    : f_(o.f_),
      gbuf_(o.gbuf_),
      gcap_(o.gcap_),
      text_(std::move(o.text_)),
      text_pos_(o.text_pos_),
      from_text_(o.from_text_),
      peeked_(o.peeked_),
      peek_(std::move(o.peek_)),
      path_(std::move(o.path_)),
      role_(std::move(o.role_)),
      line_no_(o.line_no_),
      line_(std::move(o.line_)),
      tok_(std::move(o.tok_)),
      scratch_(std::move(o.scratch_)) {
  // The source gives up the file and the line buffer; otherwise both destructors would close and
  // free the same ones.
  o.f_ = nullptr;
  o.gbuf_ = nullptr;
  o.gcap_ = 0;
}

FreeReader::~FreeReader() {
  if (f_) std::fclose(f_);
  std::free(gbuf_);
}

bool FreeReader::next_line(std::string& line) {
  // A line read ahead by at_end comes first; its number is counted only now, since at_end took its
  // count back.
  if (peeked_) {
    peeked_ = false;
    line.swap(peek_);
    ++line_no_;
    return true;
  }
  line.clear();
  if (from_text_) {
    if (text_pos_ >= text_.size()) return false;
    std::size_t e = text_.find('\n', text_pos_);
    if (e == std::string::npos) e = text_.size();
    line.assign(text_, text_pos_, e - text_pos_);
    text_pos_ = e + 1;
  } else {
    if (!f_) return false;
    const ssize_t n = ::getline(&gbuf_, &gcap_, f_);
    if (n < 0) return false;
    std::size_t len = static_cast<std::size_t>(n);
    if (len > 0 && gbuf_[len - 1] == '\n') --len;
    line.assign(gbuf_, len);
  }
  // Files written on other systems end their lines in CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_no_;
  return true;
}

FreeReader::Mark FreeReader::mark() const {
  Mark m;
  // With a line read ahead the file position already lies behind it, so the position and the
  // peeked line must be saved and restored together; restoring one alone would lose or repeat a
  // line.
  m.file_pos = f_ ? std::ftell(f_) : 0;
  m.text_pos = text_pos_;
  m.peeked = peeked_;
  m.peek = peek_;
  m.line = line_;
  m.line_no = line_no_;
  return m;
}

void FreeReader::reset(const Mark& m) {
  if (f_ && std::fseek(f_, m.file_pos, SEEK_SET) != 0)
    fatal_error("cannot go back in the " + role_ + " \"" + path_ + "\": " + std::strerror(errno));
  text_pos_ = m.text_pos;
  peeked_ = m.peeked;
  peek_ = m.peek;
  line_ = m.line;
  line_no_ = m.line_no;
}

bool FreeReader::at_end() {
  if (peeked_) return false;
  std::string l;
  if (!next_line(l)) return true;
  --line_no_;
  peek_.swap(l);
  peeked_ = true;
  return false;
}

void FreeReader::fail(std::string_view what, std::string_view problem) const {
  std::string msg = "input error in the " + role_ + " \"" + path_ + "\"";
  if (line_no_ > 0) msg += ", line " + std::to_string(line_no_);
  msg += ", reading ";
  msg += what;
  msg += ": ";
  msg += problem;
  fatal_error(msg);
}

void FreeReader::fail_eof(std::string_view what, std::size_t stored, std::size_t total) const {
  std::string msg = "input error in the " + role_ + " \"" + path_ + "\": ";
  msg += line_no_ > 0 ? "end of file after line " + std::to_string(line_no_) : std::string("end of file (the file is empty)");
  msg += ", reading ";
  msg += what;
  if (stored > 0) msg += " (" + std::to_string(stored) + " of " + std::to_string(total) + " values read)";
  fatal_error(msg);
}

std::string FreeReader::read_line(std::string_view what) {
  std::string l;
  if (!next_line(l)) fail_eof(what, 0, 0);
  return l;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A slash ends an unquoted value, so out/run reads as out and the slash then ends the whole read;
// text with slashes, commas or blanks needs quotes.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool parse_int(std::string_view s, int& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Fortran real forms: 1.5, .5, 5., 1.5E3, 1.5D3, 1.5Q3, 1.5+3, 1.5-3, and
// Inf, Infinity, NaN.  A value beyond the double range reads as an infinity,
// one below it as zero (or a subnormal), as a Fortran list read does; the
// caller refuses what is not finite.
bool parse_real(std::string_view s, double& v, std::string& t) {
  t.assign(s);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  if (t.empty() || t.front() == '+') return false;
  bool has_letter = false;
  for (char& c : t) {
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
    if (c == 'e' || c == 'E') has_letter = true;
  }
  // Fortran allows the exponent letter to be left out: 1.5-3 gets an e before its inner sign and
  // is read as 1.5e-3. Starting at 1 leaves a leading sign alone.
  if (!has_letter) {
    for (std::size_t i = 1; i < t.size(); ++i)
      if ((t[i] == '+' || t[i] == '-') && (is_digit(t[i - 1]) || t[i - 1] == '.')) {
        t.insert(i, 1, 'e');
        break;
      }
  }
  const char* b = t.data();
  const char* e = b + t.size();
  auto r = std::from_chars(b, e, v);
  if (r.ptr != e) return false;
  // from_chars leaves v unchanged when out of range, so strtod supplies the limit: 1E400 gives an
  // infinity, which read_targets refuses, and 1E-400 gives zero, which it accepts.
  if (r.ec == std::errc::result_out_of_range) {
    v = std::strtod(t.c_str(), nullptr);
    return true;
  }
  return r.ec == std::errc();
}

}  // namespace

void FreeReader::read_targets(std::string_view what, std::span<const Target> targets) {
  std::size_t total = 0;
  for (const Target& t : targets) total += t.n;
  if (total == 0) {
    // A read with nothing to read still takes one line.
    if (!next_line(line_)) fail_eof(what, 0, 0);
    return;
  }
  // ti is the current target, tk the element within it, and stored counts the values passed so
  // far, null values included. While stored < total, targets[ti] is a target with room left.
  std::size_t ti = 0, tk = 0, stored = 0;
  auto skip_empty_targets = [&] {
    while (ti < targets.size() && targets[ti].n == 0) ++ti;
  };
  auto advance = [&] {
    ++stored;
    if (++tk >= targets[ti].n) {
      tk = 0;
      ++ti;
      skip_empty_targets();
    }
  };
  skip_empty_targets();
  std::string scratch;
  // Converts tok_ into the current element without moving on; advance does that. Quoted text is
  // refused for numbers, even '12', and taken as it is for text.
  auto store = [&](bool quoted) {
    const Target& t = targets[ti];
    switch (t.kind) {
      case Target::Kind::Int: {
        int v = 0;
        if (quoted || !parse_int(tok_, v))
          fail(what, "\"" + (quoted ? "'" + tok_ + "'" : tok_) + "\" is not an integer (value " +
                         std::to_string(stored + 1) + " of " + std::to_string(total) + ")");
        static_cast<int*>(t.p)[tk] = v;
        break;
      }
      case Target::Kind::Real: {
        double v = 0;
        if (quoted || !parse_real(tok_, v, scratch))
          fail(what, "\"" + (quoted ? "'" + tok_ + "'" : tok_) + "\" is not a number (value " +
                         std::to_string(stored + 1) + " of " + std::to_string(total) + ")");
        // No input value of the system means anything when it is not
        // finite: a NaN or an infinity would only travel on into the results.
        if (!std::isfinite(v)) {
          std::string problem = "\"";
          problem += tok_;
          problem += "\" is not a finite number (value ";
          problem += std::to_string(stored + 1);
          problem += " of ";
          problem += std::to_string(total);
          problem += "); NaN, Infinity and values beyond 1.79769E+308 in size are not accepted";
          fail(what, problem);
        }
        static_cast<double*>(t.p)[tk] = v;
        break;
      }
      case Target::Kind::Text:
        static_cast<std::string*>(t.p)[tk] = tok_;
        break;
    }
  };

  // The record starts on the next line that is not empty.
  do {
    if (!next_line(line_)) fail_eof(what, 0, total);
  } while (line_.find_first_not_of(" \t") == std::string::npos);

  std::size_t p = 0;
  bool after_comma = true;  // a comma here stands for a null value
  // After a value: blanks, then at most one comma, make one separator.
  auto separator = [&] {
    while (p < line_.size() && is_blank(line_[p])) ++p;
    after_comma = p < line_.size() && line_[p] == ',';
    if (after_comma) ++p;
  };
  while (stored < total) {
    // The end of a line acts like a blank, and after_comma survives it, so a comma at the start of
    // the next line can still close the previous value.
    if (p >= line_.size()) {
      if (!next_line(line_)) fail_eof(what, stored, total);
      p = 0;
      continue;
    }
    const char c = line_[p];
    if (is_blank(c)) {
      ++p;
      continue;
    }
    if (c == ',') {
      ++p;
      // In 1,,3 the separator after 1 takes the first comma, the second one then steps over the
      // second element, which keeps its content, and 3 goes to the third.
      if (after_comma) advance();  // nothing between two commas: a null value
      after_comma = true;
      continue;
    }
    if (c == '/') return;  // the remaining variables keep their values

    // A repeat count r* before a value, or r* alone for r null values.
    long repeat = 1;
    // Digits are a repeat count only when a * follows; otherwise p has not moved and they are read
    // as part of the value.
    std::size_t q = p;
    while (q < line_.size() && is_digit(line_[q])) ++q;
    if (q > p && q < line_.size() && line_[q] == '*') {
      repeat = 0;
      for (std::size_t i = p; i < q; ++i) repeat = repeat < 100000000 ? repeat * 10 + (line_[i] - '0') : repeat;
      if (repeat == 0) fail(what, "repeat count of zero in \"" + line_.substr(p, q + 1 - p) + "\"");
      p = q + 1;
      if (p >= line_.size() || ends_value(line_[p])) {
        // 2*,5 leaves two elements as they are and puts 5 in the third.
        for (long k = 0; k < repeat && stored < total; ++k) advance();
        separator();
        continue;
      }
    }

    bool quoted = false;
    tok_.clear();
    if (line_[p] == '\'' || line_[p] == '"') {
      quoted = true;
      const char quote = line_[p++];
      for (;;) {
        if (p >= line_.size()) {
          // The string goes on at the start of the next line.
          if (!next_line(line_)) fail_eof(what, stored, total);
          // Nothing is added at the break: 'ab on one line and cd' on the next give abcd.
          p = 0;
          continue;
        }
        if (line_[p] == quote) {
          if (p + 1 < line_.size() && line_[p + 1] == quote) {
            tok_ += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        tok_ += line_[p++];
      }
      if (p < line_.size() && !ends_value(line_[p]))
        fail(what, "text in quotes followed by \"" + line_.substr(p, 10) + "\" without a separator");
    } else {
      const std::size_t b = p;
      while (p < line_.size() && !ends_value(line_[p])) ++p;
      tok_.assign(line_, b, p - b);
    }
    // Each copy is converted anew from tok_, and copies beyond total are dropped: 5*0 with three
    // elements left stores three zeros.
    for (long k = 0; k < repeat && stored < total; ++k) {
      store(quoted);
      advance();
    }
    separator();
  }
  // The rest of the last line is discarded: the next read starts on a new line.
}

}  // namespace quelm
