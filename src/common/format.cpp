#include "common/format.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace quelm {

namespace {

[[noreturn]] void bad_format(std::string_view text, const char* why) {
  throw std::logic_error(std::string("bad format text ") + std::string(text) + ": " + why);
}

struct Parser {
  std::string_view t;
  std::size_t p = 0;
  std::vector<Format::Item>& items;

  void skip_blanks() {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  }
  bool digit() const { return p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])); }
  int number() {
    int v = 0;
    while (digit()) v = v * 10 + (t[p++] - '0');
    return v;
  }
  int opt_number(int dflt) {
    skip_blanks();
    return digit() ? number() : dflt;
  }

  // Parses items until the closing parenthesis of the current group.
  void group() {
    for (;;) {
      skip_blanks();
      if (p >= t.size()) bad_format(t, "unbalanced parentheses");
      char c = t[p];
      if (c == ')') {
        ++p;
        return;
      }
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == '/') {
        ++p;
        items.push_back({Format::Op::Slash});
        continue;
      }
      if (c == '\'' || c == '"') {
        const char q = c;
        ++p;
        std::string lit;
        for (;;) {
          if (p >= t.size()) bad_format(t, "unterminated text");
          if (t[p] == q) {
            if (p + 1 < t.size() && t[p + 1] == q) {
              lit += q;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          lit += t[p++];
        }
        Format::Item it{Format::Op::Lit};
        it.lit = std::move(lit);
        items.push_back(std::move(it));
        continue;
      }
      bool neg = false;
      if (c == '-') {
        neg = true;
        ++p;
        skip_blanks();
      }
      int count = -1;
      if (digit()) count = number();
      skip_blanks();
      if (p >= t.size()) bad_format(t, "format ends inside an item");
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[p])));
      if (c == '(') {
        ++p;
        const std::size_t begin = items.size();
        Format::Item b{Format::Op::GroupBegin};
        b.w = count < 0 ? 1 : count;
        items.push_back(b);
        group();
        items[begin].d = static_cast<int>(items.size());
        Format::Item e{Format::Op::GroupEnd};
        e.w = static_cast<int>(begin);
        items.push_back(e);
        continue;
      }
      ++p;
      Format::Item it{};
      switch (c) {
        case 'P':
          it.op = Format::Op::P;
          it.w = neg ? -count : (count < 0 ? 0 : count);
          items.push_back(it);
          continue;
        case 'X':
          it.op = Format::Op::X;
          it.w = count < 0 ? 1 : count;
          items.push_back(it);
          continue;
        case 'I':
          it.op = Format::Op::I;
          it.w = opt_number(0);
          skip_blanks();
          if (p < t.size() && t[p] == '.') {
            ++p;
            it.m = opt_number(0);
          }
          break;
        case 'F':
        case 'E':
        case 'D':
          it.op = c == 'F' ? Format::Op::F : Format::Op::E;
          it.w = opt_number(0);
          skip_blanks();
          if (p < t.size() && t[p] == '.') {
            ++p;
            it.d = opt_number(0);
          }
          skip_blanks();
          if (it.op == Format::Op::E && p < t.size() && std::toupper(static_cast<unsigned char>(t[p])) == 'E') {
            ++p;
            it.e = opt_number(0);
          }
          break;
        case 'A':
          it.op = Format::Op::A;
          it.w = opt_number(0);
          break;
        default:
          bad_format(t, "unknown edit descriptor");
      }
      it.repeat = count < 0 ? 1 : count;
      items.push_back(it);
    }
  }
};

void put_field(std::string& line, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    line.append(static_cast<std::size_t>(w), '*');
  } else {
    line.append(static_cast<std::size_t>(w) - s.size(), ' ');
    line.append(s);
  }
}

void edit_int(std::string& line, long long v, int w, int m) {
  char buf[32];
  const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  auto r = std::to_chars(buf, buf + sizeof buf, mag);
  std::string digits(buf, r.ptr);
  if (m >= 0) {
    if (m == 0 && v == 0) digits.clear();
    while (static_cast<int>(digits.size()) < m) digits.insert(digits.begin(), '0');
  }
  if (v < 0) digits.insert(digits.begin(), '-');
  if (w == 0) {
    line += digits;
    return;
  }
  put_field(line, digits, w);
}

bool edit_special(std::string& line, double v, int w) {
  if (std::isfinite(v)) return false;
  std::string s;
  if (std::isnan(v)) {
    s = "NaN";
  } else {
    s = w >= 9 || (v < 0 && w >= 9) ? "Infinity" : "Inf";
    if (v < 0) s.insert(s.begin(), '-');
    else if (w >= 9 && w < 9) s = "Inf";
  }
  put_field(line, s, w);
  return true;
}

void edit_f(std::string& line, double v, int w, int d, int k) {
  if (edit_special(line, v, w)) return;
  const bool neg = std::signbit(v);
  double x = std::fabs(v);
  if (k != 0) x *= std::pow(10.0, k);
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d);
  std::string s(buf, r.ptr);
  if (d == 0) s += '.';
  if (neg) s.insert(s.begin(), '-');
  if (w == 0) {
    line += s;
    return;
  }
  if (static_cast<int>(s.size()) > w) {
    // The leading zero of a value below one is optional.
    const std::size_t z = neg ? 1 : 0;
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
  }
  put_field(line, s, w);
}

void edit_e(std::string& line, double v, int w, int d, int e, int k) {
  if (edit_special(line, v, w)) return;
  const bool neg = std::signbit(v);
  const double x = std::fabs(v);
  // Significant digits: k > 0 gives k digits before the point and d-k+1 after.
  const int nsig = k > 0 ? d + 1 : d + k;
  std::string digits;
  int expo = 0;  // exponent as printed
  if (nsig <= 0) {
    line.append(static_cast<std::size_t>(w), '*');
    return;
  }
  if (x == 0.0) {
    digits.assign(static_cast<std::size_t>(nsig), '0');
    expo = 0;
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, nsig - 1);
    std::string_view sv(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t epos = sv.find('e');
    for (std::size_t i = 0; i < epos; ++i)
      if (sv[i] != '.') digits += sv[i];
    int x10 = 0;
    std::from_chars(sv.data() + epos + 1 + (sv[epos + 1] == '+' ? 1 : 0), sv.data() + sv.size(), x10);
    expo = x10 + 1 - k;
  }
  std::string s;
  if (neg) s += '-';
  const bool lead_zero_slot = k <= 0;
  if (k > 0) {
    s.append(digits, 0, static_cast<std::size_t>(k));
    s += '.';
    s.append(digits, static_cast<std::size_t>(k), std::string::npos);
  } else {
    s += "0.";
    s.append(static_cast<std::size_t>(-k), '0');
    s += digits;
  }
  const int ae = std::abs(expo);
  char eb[16];
  if (e == 0) {
    if (ae <= 99) {
      std::snprintf(eb, sizeof eb, "E%c%02d", expo < 0 ? '-' : '+', ae);
    } else if (ae <= 999) {
      std::snprintf(eb, sizeof eb, "%c%03d", expo < 0 ? '-' : '+', ae);
    } else {
      line.append(static_cast<std::size_t>(w), '*');
      return;
    }
  } else {
    int lim = 1;
    for (int i = 0; i < e; ++i) lim *= 10;
    if (ae >= lim) {
      line.append(static_cast<std::size_t>(w), '*');
      return;
    }
    std::snprintf(eb, sizeof eb, "E%c%0*d", expo < 0 ? '-' : '+', e, ae);
  }
  s += eb;
  if (static_cast<int>(s.size()) > w && lead_zero_slot) {
    const std::size_t z = neg ? 1 : 0;
    s.erase(z, 1);
  }
  put_field(line, s, w);
}

}  // namespace

Format::Format(std::string_view text) : text_(text) {
  Parser ps{text, 0, items_};
  ps.skip_blanks();
  if (ps.p >= text.size() || text[ps.p] != '(') bad_format(text, "must begin with (");
  ++ps.p;
  ps.group();
  // Reversion restarts at the last top-level group (with its repeat count),
  // or at the beginning when the format has none.
  reversion_ = 0;
  int depth = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (it.op == Op::GroupBegin) {
      if (depth == 0) reversion_ = static_cast<int>(i);
      ++depth;
    } else if (it.op == Op::GroupEnd) {
      --depth;
    } else if (it.op == Op::I || it.op == Op::F || it.op == Op::E || it.op == Op::A) {
      has_data_ = true;
    }
  }
}

void Format::write(std::string& out, std::span<const FValue> values) const {
  std::string line;
  std::size_t pending_blanks = 0;  // X editing: blanks written only if more follows
  std::size_t next = 0;
  int scale = 0;
  auto flush_blanks = [&] {
    line.append(pending_blanks, ' ');
    pending_blanks = 0;
  };
  auto end_line = [&] {
    out += line;
    out += '\n';
    line.clear();
    pending_blanks = 0;
  };
  auto real_of = [](const FValue& v) { return v.kind == FValue::Kind::Real ? v.r : static_cast<double>(v.i); };
  auto int_of = [](const FValue& v) {
    return v.kind == FValue::Kind::Int ? v.i : static_cast<long long>(v.r);
  };

  // Loop counters of the groups currently open, indexed by item position.
  std::vector<int> left(items_.size(), 0);
  std::size_t pc = 0;
  bool first_pass = true;
  for (;;) {
    if (pc >= items_.size()) {
      if (next >= values.size() || !has_data_) break;
      end_line();  // values remain: new record from the reversion point
      pc = static_cast<std::size_t>(reversion_);
      first_pass = false;
      continue;
    }
    const Item& it = items_[pc];
    switch (it.op) {
      case Op::Lit:
        flush_blanks();
        line += it.lit;
        ++pc;
        break;
      case Op::X:
        pending_blanks += static_cast<std::size_t>(it.w);
        ++pc;
        break;
      case Op::Slash:
        end_line();
        ++pc;
        break;
      case Op::P:
        scale = it.w;
        ++pc;
        break;
      case Op::GroupBegin:
        left[pc] = it.w;
        ++pc;
        break;
      case Op::GroupEnd: {
        const auto b = static_cast<std::size_t>(it.w);
        if (--left[b] > 0)
          pc = b + 1;
        else
          ++pc;
        break;
      }
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::A: {
        for (int r = 0; r < it.repeat; ++r) {
          if (next >= values.size()) {
            end_line();
            return;
          }
          flush_blanks();
          const FValue& v = values[next++];
          switch (it.op) {
            case Op::I:
              edit_int(line, int_of(v), it.w, it.m);
              break;
            case Op::F:
              edit_f(line, real_of(v), it.w, it.d, scale);
              break;
            case Op::E:
              edit_e(line, real_of(v), it.w, it.d, it.e, scale);
              break;
            default: {
              std::string_view s = v.s;
              std::string tmp;
              if (v.kind != FValue::Kind::Text) {
                tmp = std::to_string(v.kind == FValue::Kind::Int ? v.i : static_cast<long long>(v.r));
                s = tmp;
              }
              if (it.w == 0) {
                line += s;
              } else if (static_cast<int>(s.size()) >= it.w) {
                line += s.substr(0, static_cast<std::size_t>(it.w));
              } else {
                line.append(static_cast<std::size_t>(it.w) - s.size(), ' ');
                line += s;
              }
            }
          }
        }
        ++pc;
        break;
      }
    }
  }
  (void)first_pass;
  end_line();
}

void list_record(std::string& out, std::span<const FValue> values) {
  out += ' ';
  bool first = true;
  for (const FValue& v : values) {
    if (!first) out += ' ';
    first = false;
    char buf[64];
    switch (v.kind) {
      case FValue::Kind::Int: {
        auto r = std::to_chars(buf, buf + sizeof buf, v.i);
        out.append(buf, r.ptr);
        break;
      }
      case FValue::Kind::Real: {
        auto r = std::to_chars(buf, buf + sizeof buf, v.r, std::chars_format::scientific, 15);
        out.append(buf, r.ptr);
        break;
      }
      case FValue::Kind::Text:
        out += v.s;
        break;
    }
  }
  out += '\n';
}

}  // namespace quelm
