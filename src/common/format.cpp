/*
 * Turns a format text into a flat list of edit descriptors and writes values through it. The
 * constructor runs FormatParser once; nested groups stay in the flat list as begin and end items
 * that hold each other's index, so writing needs only a position and a small stack of repeat
 * counters. Format::write walks that list, hands each value to the edit function of its descriptor
 * and starts a new line when values outlast the list. list_record needs no format and picks the
 * layout from the value itself.
 */
#include "common/format.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace quelm {

// Builds the item list of a format text.  Blanks outside quoted text carry no
// meaning ("1P E13.5" is "1PE13.5"), so they are skipped.
struct FormatParser {
  using Item = Format::Item;
  using Op = Format::Op;
  static constexpr int max_decimals = 100;  // bounds the digit buffers of F and E editing

  std::string_view t;
  std::vector<Item>& items;
  std::size_t p = 0;
  int depth = 0;

  [[noreturn]] void bad(const char* why) const {
    throw std::logic_error("bad format text \"" + std::string(t) + "\" at column " + std::to_string(p + 1) + ": " +
                           why);
  }
  void skip_blanks() {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  }
  bool at_digit() {
    skip_blanks();
    return p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]));
  }
  // Blanks are skipped between digits too, so "1 3" reads as 13. Without a digit the result is 0,
  // which is why callers test at_digit first. The limit keeps the value well inside int and stops
  // a long digit string before it overflows.
  int number() {
    long v = 0;
    while (at_digit()) {
      v = v * 10 + (t[p++] - '0');
      if (v > 1000000) bad("number too large");
    }
    return static_cast<int>(v);
  }
  // A number that must be there (a width, a decimal count).
  int required_number(const char* what) {
    if (!at_digit()) bad(what);
    return number();
  }
  char peek_upper() {
    skip_blanks();
    return p < t.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[p]))) : '\0';
  }

  // Entered with p on the opening quote. Blanks count here, so p moves directly rather than
  // through skip_blanks, and a doubled quote adds one: 'it''s' gives it's.
  void quoted() {
    const char q = t[p++];
    Item it;
    it.op = Op::Lit;
    for (;;) {
      if (p >= t.size()) bad("unterminated quoted text");
      if (t[p] == q) {
        if (p + 1 < t.size() && t[p + 1] == q) {
          it.lit += q;
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      it.lit += t[p++];
    }
    items.push_back(std::move(it));
  }

  // Items up to and including the ')' that closes the current group.
  void group() {
    if (++depth > Format::max_depth) bad("groups nested too deeply");
    for (;;) {
      skip_blanks();
      if (p >= t.size()) bad("missing closing parenthesis");
      const char c = t[p];
      if (c == ')') {
        ++p;
        --depth;
        return;
      }
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == '\'' || c == '"') {
        quoted();
        continue;
      }
      if (c == ':') {
        ++p;
        Item it;
        it.op = Op::Colon;
        items.push_back(it);
        continue;
      }
      bool neg = false;
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++p;
        if (!at_digit()) bad("sign without a scale factor");
      }
      const bool counted = at_digit();
      const int count = counted ? number() : 1;
      const char u = peek_upper();
      if (u == '\0') bad("format ends inside an item");
      if (neg && u != 'P') bad("sign without a scale factor");
      if (counted && count == 0 && u != 'P') bad("repeat count of zero");
      ++p;
      Item it;
      switch (u) {
        case '(': {
          // The group's position is kept as an index, because the nested call appends to items and
          // may move its storage. On return items.size() is where the GroupEnd will go, so both
          // links can be set: in (I6,2(1PE13.6),I6) the begin is item 1 and the end item 4.
          const std::size_t begin = items.size();
          it.op = Op::GroupBegin;
          it.repeat = count;
          items.push_back(it);
          group();
          Item end;
          end.op = Op::GroupEnd;
          end.link = static_cast<int>(begin);
          items[begin].link = static_cast<int>(items.size());
          items.push_back(end);
          continue;
        }
        case '/':
          it.op = Op::Slash;
          it.w = count;
          items.push_back(it);
          continue;
        case 'P':
          if (!counted) bad("scale factor without a value");
          it.op = Op::P;
          it.w = neg ? -count : count;
          items.push_back(it);
          continue;
        case 'X':
          it.op = Op::X;
          it.w = count;
          items.push_back(it);
          continue;
        case 'I':
          it.op = Op::I;
          it.w = required_number("I without a width");
          if (peek_upper() == '.') {
            ++p;
            it.m = required_number("I.m without m");
          }
          break;
        case 'F':
          it.op = Op::F;
          it.w = required_number("F without a width");
          if (peek_upper() != '.') bad("F without decimals");
          ++p;
          it.d = required_number("F without decimals");
          if (it.d > max_decimals) bad("more than 100 decimals");
          break;
        case 'E':
        case 'D':
          it.op = Op::E;
          it.letter = u;
          it.w = required_number("E without a width");
          if (it.w == 0) bad("E of width zero");
          if (peek_upper() != '.') bad("E without decimals");
          ++p;
          it.d = required_number("E without decimals");
          if (it.d > max_decimals) bad("more than 100 decimals");
          // An E straight after Ew.d is taken as the exponent width, so E13.5E3 is one item and a
          // following E descriptor must be set off by a comma. D has no such part.
          if (u == 'E' && peek_upper() == 'E') {
            ++p;
            it.e = required_number("Ee without exponent digits");
            if (it.e == 0) bad("zero exponent digits");
          }
          break;
        case 'A':
          it.op = Op::A;
          it.w = at_digit() ? number() : 0;
          break;
        default:
          bad("unknown edit descriptor");
      }
      it.repeat = count;
      items.push_back(it);
    }
  }
};

namespace {

void asterisks(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// Right-aligns s in w columns, or asterisks when it does not fit (w = 0: as it is).
void put_field(std::string& out, std::string_view s, int w) {
  if (w == 0) {
    out += s;
  } else if (static_cast<int>(s.size()) > w) {
    asterisks(out, w);
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out += s;
  }
}

// Sign and digits right-aligned in w columns, or asterisks.  The optional
// leading zero ("0.5" -> ".5") is dropped only when the field would not hold
// it otherwise, and always in a field of width 0 (minimal width).
void put_number(std::string& out, bool neg, std::string_view body, bool optional_zero, int w) {
  int len = static_cast<int>(body.size()) + (neg ? 1 : 0);
  // The zero goes before the final fit test: -0.5 has length 4 and fits three columns as -.5,
  // while two columns get asterisks.
  if (optional_zero && (w == 0 || len > w)) {
    body.remove_prefix(1);
    --len;
  }
  if (w != 0 && len > w) {
    asterisks(out, w);
    return;
  }
  if (w > len) out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  out += body;
}

void edit_int(std::string& out, long long v, int w, int m) {
  char buf[24];
  // Negating in unsigned arithmetic gives the right magnitude for the smallest long long too,
  // whose negation would overflow as a signed value.
  const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char* end = std::to_chars(buf, buf + sizeof buf, mag).ptr;
  std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  if (m == 0 && v == 0) digits = {};  // Iw.0 writes a zero as blanks
  int len = static_cast<int>(digits.size());
  // Zeros fill up to m digits, and the sign is not counted among them: -7 in I6.3 has one digit,
  // gets two zeros, reaches length 4 and is written as two blanks and -007.
  const int pad = m > len ? m - len : 0;
  len += pad + (v < 0 ? 1 : 0);
  if (w != 0 && len > w) {
    asterisks(out, w);
    return;
  }
  if (w > len) out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out += '-';
  out.append(static_cast<std::size_t>(pad), '0');
  out += digits;
}

// NaN, Inf, Infinity in w columns; returns false for a finite value.
bool edit_special(std::string& out, double v, int w) {
  // Must run before any digit conversion, since the code after it expects a finite number. The
  // full word is used only where it fits, 9 columns with the sign and 8 without, or where the
  // width is free; below the length of the short form put_field writes asterisks.
  if (std::isfinite(v)) return false;
  std::string_view s;
  if (std::isnan(v)) {
    s = "NaN";
  } else if (std::signbit(v)) {
    s = w == 0 || w >= 9 ? "-Infinity" : "-Inf";
  } else {
    s = w == 0 || w >= 8 ? "Infinity" : "Inf";
  }
  put_field(out, s, w);
  return true;
}

// Fixed point: d decimals of |v|·10^k, with the sign of v kept also when the
// rounded value is zero (-0.001 in F5.2 is -0.00).
void edit_f(std::string& out, double v, int w, int d, int k) {
  if (edit_special(out, v, w)) return;
  const bool neg = std::signbit(v);
  const double x = std::fabs(v);
  // Room for 309 integer digits, the point and the decimals.
  char buf[420];
  std::string_view body;
  std::string shifted;
  // Asking to_chars for d + k decimals rounds once, on the exact value; multiplying by a power of
  // ten first could change the last digit. With k = 1 and d = 2, 0.1234 becomes "0.123", then the
  // digits 0123, and 1.23 once the point is moved.
  if (d + k >= 0 && d + k <= 100) {
    // Exact: the decimals of x, then the point moved k places.
    char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d + k).ptr;
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    if (k == 0) {
      body = s;
    } else {
      std::string digits;
      std::size_t point = s.find('.');
      if (point == std::string_view::npos) point = s.size();
      digits.append(s.substr(0, point));
      if (point < s.size()) digits.append(s.substr(point + 1));
      // digits holds the value times 10^(d+k); d of them are decimals.
      if (static_cast<int>(digits.size()) < d + 1) digits.insert(0, static_cast<std::size_t>(d + 1) - digits.size(), '0');
      // The padding above ensures at least one digit before the point: 12.34 with k = -2 and d = 2
      // is converted as 12, padded to 012 and split into 0.12. The loop below drops leading zeros
      // but keeps the last digit before the point.
      const std::size_t ip = digits.size() - static_cast<std::size_t>(d);
      std::size_t lead = 0;
      while (lead + 1 < ip && digits[lead] == '0') ++lead;
      shifted.assign(digits, lead, ip - lead);
      shifted += '.';
      shifted.append(digits, ip, std::string::npos);
      body = shifted;
    }
  } else {
    // A scale factor that moves the point beyond the decimals written.
    const double scaled = x * std::pow(10.0, k);
    const auto r = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::fixed, d);
    if (!std::isfinite(scaled) || r.ec != std::errc()) {
      asterisks(out, w);
      return;
    }
    body = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  std::string with_point;
  // With d = 0 to_chars leaves out the point, but an F field keeps it, so 3 in F2.0 fills both
  // columns, one with the digit and one with the point.
  if (body.find('.') == std::string_view::npos) {
    with_point.assign(body);
    with_point += '.';
    body = with_point;
  }
  // Requires d > 0 so that "0." is not cut down to a lone point.
  const bool optional_zero = d > 0 && body.size() > 1 && body[0] == '0' && body[1] == '.';
  put_number(out, neg, body, optional_zero, w);
}

// Exponential form with scale factor k: k <= 0 gives 0.(-k zeros)ddd, k > 0
// gives k digits before the point and d-k+1 after.
void edit_e(std::string& out, double v, int w, int d, int e, int k, char letter) {
  if (edit_special(out, v, w)) return;
  // Keeps at least one significant digit for k <= 0, where nsig is d + k, and no more than d + 1
  // digits before the point for k > 0. The copies from digits below depend on these limits. E10.0
  // without a scale factor has no digit to show and is filled with asterisks.
  if (!(k <= 0 ? k > -d : k < d + 2)) {
    asterisks(out, w);
    return;
  }
  const bool neg = std::signbit(v);
  const double x = std::fabs(v);
  const int nsig = k > 0 ? d + 1 : d + k;
  char digits[128];
  int expo = 0;  // exponent as printed
  // The general path would compute x10 + 1 - k and print a zero in E10.3 as 0.000E+01, so zero is
  // handled apart and its exponent stays 0.
  if (x == 0.0) {
    std::fill_n(digits, nsig, '0');
  } else {
    char buf[160];
    char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, nsig - 1).ptr;
    int n = 0;
    const char* q = buf;
    for (; *q != 'e'; ++q)
      if (*q != '.') digits[n++] = *q;
    int x10 = 0;
    ++q;
    if (*q == '+') ++q;
    std::from_chars(q, end, x10);
    // Scientific notation has one digit before the point, so moving to k digits changes the
    // exponent by 1 - k. For 12345.6 with d = 3, k = 1 gives 1.235 with exponent 4, and k = 0
    // gives 0.123 with exponent 5.
    expo = x10 + 1 - k;
  }
  std::string body;
  if (k > 0) {
    body.append(digits, static_cast<std::size_t>(k));
    body += '.';
    body.append(digits + k, static_cast<std::size_t>(nsig - k));
  } else {
    body = "0.";
    body.append(static_cast<std::size_t>(-k), '0');
    body.append(digits, static_cast<std::size_t>(nsig));
  }
  const int ae = std::abs(expo);
  const char sign = expo < 0 ? '-' : '+';
  int ndig = e;
  if (e == 0) {
    if (ae <= 99) {
      body += letter;
      ndig = 2;
    } else if (ae <= 999) {
      ndig = 3;
    } else {
      asterisks(out, w);
      return;
    }
  } else {
    // lim is 10 to the power e, the first exponent that no longer fits in e digits; the loop stops
    // once it exceeds 100000, so a large e cannot overflow it.
    long lim = 1;
    for (int i = 0; i < e && lim <= 100000; ++i) lim *= 10;
    if (ae >= lim) {
      asterisks(out, w);
      return;
    }
    body += letter;
  }
  body += sign;
  char eb[12];
  char* ee = std::to_chars(eb, eb + sizeof eb, ae).ptr;
  const int len = static_cast<int>(ee - eb);
  if (ndig > len) body.append(static_cast<std::size_t>(ndig - len), '0');
  body.append(eb, ee);
  // For k > 0 the digit before the point is significant, so only the zero of the k <= 0 form may
  // be dropped.
  put_number(out, neg, body, k <= 0, w);
}

void edit_a(std::string& out, std::string_view s, int w) {
  if (w == 0) {
    out += s;
  } else if (static_cast<int>(s.size()) >= w) {
    out += s.substr(0, static_cast<std::size_t>(w));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out += s;
  }
}

}  // namespace

Format::Format(std::string_view text) : text_(text) {
  FormatParser ps{text, items_};
  ps.skip_blanks();
  if (ps.p >= text.size() || text[ps.p] != '(') ps.bad("a format begins with (");
  ++ps.p;
  ps.group();
  ps.skip_blanks();
  if (ps.p != text.size()) ps.bad("text after the closing parenthesis");
  // Reversion restarts at the last top-level group, or at the beginning.
  reversion_ = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    // Jumping to the matching end skips nested groups, so only top-level groups are seen and the
    // last one wins. In (I6,2(1PE13.6),I6,1PE10.3) reversion starts at item 1, the group with
    // repeat count 2.
    if (it.op == Op::GroupBegin) {
      reversion_ = i;
      i = static_cast<std::size_t>(it.link);
    }
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Op op = items_[i].op;
    if (op == Op::I || op == Op::F || op == Op::E || op == Op::A) {
      has_data_ = true;
      // Format::write relies on this flag: repeating from reversion_ without a data descriptor
      // would add lines forever and use up no value.
      if (i >= reversion_) reversion_has_data_ = true;
    }
  }
}

void Format::write(std::string& out, std::span<const FValue> values) const {
  std::size_t pending = 0;  // blanks of X editing, written only when more follows on the line
  std::size_t next = 0;
  int scale = 0;
  struct Open {
    std::size_t begin;
    int left;
  };
  std::array<Open, max_depth + 1> open{};
  int depth = 0;
  auto end_line = [&] {
    out += '\n';
    pending = 0;
  };
  auto flush = [&] {
    out.append(pending, ' ');
    pending = 0;
  };
  auto real_of = [](const FValue& v) { return v.kind == FValue::Kind::Real ? v.r : static_cast<double>(v.i); };

  std::size_t pc = 0;
  for (;;) {
    // The list is exhausted. A format without data descriptors stops here after one pass and
    // ignores any values, and a record whose values ended with the last descriptor stops too; the
    // newline after the loop finishes both.
    if (pc >= items_.size()) {
      if (!has_data_ || next >= values.size()) break;
      if (!reversion_has_data_)
        throw std::logic_error("format \"" + text_ + "\" has no descriptor left for the remaining values");
      end_line();
      pc = reversion_;
      depth = 0;
      continue;
    }
    const Item& it = items_[pc];
    switch (it.op) {
      case Op::Lit:
        flush();
        out += it.lit;
        break;
      case Op::X:
        pending += static_cast<std::size_t>(it.w);
        break;
      case Op::Slash:
        for (int r = 0; r < it.w; ++r) end_line();
        break;
      case Op::Colon:
        if (next >= values.size()) {
          end_line();
          return;
        }
        break;
      case Op::P:
        scale = it.w;
        break;
      case Op::GroupBegin:
        open[static_cast<std::size_t>(depth++)] = {pc, it.repeat};
        break;
      case Op::GroupEnd: {
        Open& g = open[static_cast<std::size_t>(depth - 1)];
        // Goes back to the item after GroupBegin, because running GroupBegin again would push a
        // second counter; continue also avoids the step at the bottom of the loop.
        if (--g.left > 0) {
          pc = g.begin + 1;
          continue;
        }
        --depth;
        break;
      }
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::A:
        for (int r = 0; r < it.repeat; ++r) {
          // Tested before flush, so blanks waiting for this field are dropped together with it.
          if (next >= values.size()) {
            end_line();
            return;
          }
          flush();
          const FValue& v = values[next++];
          if (v.kind == FValue::Kind::Text && it.op != Op::A) {
            asterisks(out, it.w);
            continue;
          }
          switch (it.op) {
            case Op::I:
              if (v.kind == FValue::Kind::Int) {
                edit_int(out, v.i, it.w, it.m);
              } else if (std::isfinite(v.r) && std::fabs(v.r) < 9.0e18) {
                // The cast drops the fraction, so 2.9 is written as 2. The bound above lies below
                // the long long limit of about 9.22E+18, as converting a real beyond that limit
                // has no defined result.
                edit_int(out, static_cast<long long>(v.r), it.w, it.m);
              } else {
                asterisks(out, it.w);
              }
              break;
            case Op::F:
              edit_f(out, real_of(v), it.w, it.d, scale);
              break;
            case Op::E:
              edit_e(out, real_of(v), it.w, it.d, it.e, scale, it.letter);
              break;
            default:
              if (v.kind == FValue::Kind::Text) {
                edit_a(out, v.s, it.w);
              } else {
                char buf[32];
                char* e = std::to_chars(buf, buf + sizeof buf, v.kind == FValue::Kind::Int ? v.i : static_cast<long long>(v.r)).ptr;
                edit_a(out, std::string_view(buf, static_cast<std::size_t>(e - buf)), it.w);
              }
          }
        }
        break;
    }
    ++pc;
  }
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
      case FValue::Kind::Int:
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v.i).ptr);
        break;
      case FValue::Kind::Real: {
        if (!std::isfinite(v.r)) {
          out += std::isnan(v.r) ? "NaN" : (v.r < 0 ? "-Infinity" : "Infinity");
          break;
        }
        // Shortest digits that read back to the same double.
        char* end = std::to_chars(buf, buf + sizeof buf, v.r, std::chars_format::scientific).ptr;
        std::string_view s(buf, static_cast<std::size_t>(end - buf));
        const std::size_t epos = s.find('e');
        int x10 = 0;
        std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), end, x10);
        std::string_view mant = s.substr(0, epos);
        // The sign comes from the converted text rather than from a comparison with zero, so
        // negative zero keeps it and is written as -0.0.
        const bool neg = mant.front() == '-';
        if (neg) mant.remove_prefix(1);
        std::string digits;
        for (char c : mant)
          if (c != '.') digits += c;
        if (neg) out += '-';
        // digits holds no point, and x10 is the power of ten of its first digit. 0.00123 has x10 =
        // -3 and gets two zeros after the point; 1500 has digits 15 and x10 = 3, so ip is 4 and
        // two zeros and .0 follow; 12.5 has ip = 2 and is split after 12.
        if (x10 >= -5 && x10 < 16) {
          if (x10 < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-x10 - 1), '0');
            out += digits;
          } else {
            const std::size_t ip = static_cast<std::size_t>(x10) + 1;
            if (digits.size() <= ip) {
              out += digits;
              out.append(ip - digits.size(), '0');
              out += ".0";
            } else {
              out.append(digits, 0, ip);
              out += '.';
              out.append(digits, ip, std::string::npos);
            }
          }
        } else {
          out += digits[0];
          out += '.';
          if (digits.size() > 1)
            out.append(digits, 1, std::string::npos);
          else
            out += '0';
          out += x10 < 0 ? "E-" : "E+";
          const int ae = std::abs(x10);
          if (ae < 10) out += '0';
          out.append(buf, std::to_chars(buf, buf + sizeof buf, ae).ptr);
        }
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
