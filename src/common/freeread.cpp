#include "common/freeread.hpp"

#include <cerrno>
#include <charconv>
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
      text_(std::move(o.text_)),
      text_pos_(o.text_pos_),
      from_text_(o.from_text_),
      peeked_(o.peeked_),
      peek_(std::move(o.peek_)),
      path_(std::move(o.path_)),
      role_(std::move(o.role_)),
      line_no_(o.line_no_) {
  o.f_ = nullptr;
}

FreeReader::~FreeReader() {
  if (f_) std::fclose(f_);
}

bool FreeReader::next_line(std::string& line) {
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
    int c;
    bool any = false;
    while ((c = std::fgetc(f_)) != EOF) {
      any = true;
      if (c == '\n') break;
      line += static_cast<char>(c);
    }
    if (!any) return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_no_;
  return true;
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

std::string FreeReader::read_line(std::string_view what) {
  std::string l;
  if (!next_line(l)) fail(what, "end of file");
  return l;
}

namespace {

bool parse_int(std::string_view s, int& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parse_real(std::string_view s, double& v) {
  std::string t(s);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  if (t.empty()) return false;
  // Exponent letters D and Q, and an exponent given by its sign alone (1.0+101).
  for (std::size_t i = 0; i < t.size(); ++i) {
    char& c = t[i];
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
  }
  const std::size_t epos = t.find_first_of("eE");
  if (epos == std::string::npos) {
    for (std::size_t i = 1; i < t.size(); ++i)
      if ((t[i] == '+' || t[i] == '-') && (std::isdigit(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '.')) {
        t.insert(i, 1, 'e');
        break;
      }
  }
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

void FreeReader::read_targets(std::string_view what, std::span<const Target> targets) {
  std::size_t total = 0;
  for (const Target& t : targets) total += t.n;
  // Position of the next value to store.
  std::size_t ti = 0, tk = 0;
  auto advance = [&] {
    if (++tk >= targets[ti].n) {
      tk = 0;
      ++ti;
      while (ti < targets.size() && targets[ti].n == 0) ++ti;
    }
  };
  while (ti < targets.size() && targets[ti].n == 0) ++ti;
  std::size_t stored = 0;
  if (total == 0) {
    // A read with nothing to read still consumes one record.
    std::string l;
    do {
      if (!next_line(l)) fail(what, "end of file");
    } while (l.find_first_not_of(" \t") == std::string::npos);
    return;
  }

  auto store = [&](std::string_view tok, bool quoted) {
    const Target& t = targets[ti];
    switch (t.kind) {
      case Target::Kind::Int: {
        int v = 0;
        if (quoted || !parse_int(tok, v))
          fail(what, "\"" + std::string(tok) + "\" is not an integer (value " + std::to_string(stored + 1) + ")");
        static_cast<int*>(t.p)[tk] = v;
        break;
      }
      case Target::Kind::Real: {
        double v = 0;
        if (quoted || !parse_real(tok, v))
          fail(what, "\"" + std::string(tok) + "\" is not a number (value " + std::to_string(stored + 1) + ")");
        static_cast<double*>(t.p)[tk] = v;
        break;
      }
      case Target::Kind::Text:
        static_cast<std::string*>(t.p)[tk] = std::string(tok);
        break;
    }
  };

  std::string line;
  bool have_line = false;
  // Skip empty lines for the first line of the record.
  for (;;) {
    if (!next_line(line)) fail(what, "end of file");
    if (line.find_first_not_of(" \t") != std::string::npos) break;
  }
  have_line = true;
  std::size_t p = 0;
  bool after_comma = true;  // a comma at the very start stands for a null value
  while (ti < targets.size()) {
    if (!have_line || p >= line.size()) {
      if (!next_line(line)) fail(what, "end of file after " + std::to_string(stored) + " of " + std::to_string(total) + " values");
      have_line = true;
      p = 0;
      continue;
    }
    const char c = line[p];
    if (c == ' ' || c == '\t') {
      ++p;
      continue;
    }
    if (c == ',') {
      ++p;
      if (after_comma) {  // nothing between two commas (or before the first): a null value
        advance();
        ++stored;
      }
      after_comma = true;
      continue;
    }
    if (c == '/') return;  // remaining variables keep their values
    // A value: quoted text or a word up to a blank, comma or slash.
    std::string tok;
    bool quoted = false;
    long repeat = 1;
    auto read_word = [&] {
      std::size_t b = p;
      while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != ',' && line[p] != '/') ++p;
      return line.substr(b, p - b);
    };
    auto read_quoted = [&] {
      const char q = line[p++];
      std::string s;
      for (;;) {
        if (p >= line.size()) {
          // A quoted string may continue on the next line.
          if (!next_line(line)) fail(what, "end of file inside quoted text");
          p = 0;
          continue;
        }
        if (line[p] == q) {
          if (p + 1 < line.size() && line[p + 1] == q) {
            s += q;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += line[p++];
      }
      return s;
    };
    if (c == '\'' || c == '"') {
      tok = read_quoted();
      quoted = true;
    } else {
      tok = read_word();
      const std::size_t star = tok.find('*');
      if (star != std::string::npos && star > 0 && tok.find_first_not_of("0123456789") == star) {
        int r = 0;
        if (parse_int(std::string_view(tok).substr(0, star), r) && r > 0) {
          repeat = r;
          tok.erase(0, star + 1);
          if (tok.empty() && p < line.size() && (line[p] == '\'' || line[p] == '"')) {
            tok = read_quoted();
            quoted = true;
          } else if (tok.empty()) {
            // r* : r null values
            for (long k = 0; k < repeat && ti < targets.size(); ++k) {
              advance();
              ++stored;
            }
            after_comma = false;
            // A separator comma after the nulls does not make another null.
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
            if (p < line.size() && line[p] == ',') ++p;
            continue;
          }
        }
      }
    }
    for (long k = 0; k < repeat && ti < targets.size(); ++k) {
      store(tok, quoted);
      advance();
      ++stored;
    }
    after_comma = false;
    // The separator that follows a value: blanks and at most one comma.
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p < line.size() && line[p] == ',') {
      ++p;
      after_comma = true;
    }
  }
  // The rest of the last line is discarded (the next read starts on a new line).
}

}  // namespace quelm
