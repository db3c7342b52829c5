// The record formatter: one engine that takes a format text as the listings
// and series print it, e.g. "(I6,2(1PE13.6),I6,1PE10.3)", parses it once into
// edit descriptors, and writes values with it the way a formatted WRITE does.
//
// Descriptors (upper or lower case, blanks ignored outside quoted text):
//   Iw, Iw.m      integer right-aligned in w columns, at least m digits
//   Fw.d          fixed point, d decimals
//   Ew.d, Ew.dEe  0.ddddE+ee (e exponent digits); without Ee an exponent
//                 beyond 99 drops the letter: 0.1000+101
//   Dw.d          as Ew.d with the letter D
//   kP            scale factor: in force from there to the end of the record,
//                 reversion included (1PE gives d.dddE+ee, 1PF multiplies by 10)
//   Aw, A         text, the leftmost w characters or right-aligned in w
//   nX            n blanks (dropped at the end of a line)
//   'text'        copied ('' inside stands for '), "text" likewise
//   /, r/         end of line
//   :             ends the record when no value is left
//   r(...), rI6   repeat counts on groups and descriptors
// A field too narrow for its value is filled with asterisks; the optional
// leading zero of F and E fields is dropped first when that makes it fit.
// Not-a-number and infinities are written NaN, Inf/Infinity, -Inf/-Infinity.
// When values remain after the last descriptor the record goes on, on a new
// line, from the last top-level group (with its repeat count), or from the
// start when there is none; when the values run out the record ends before
// the next descriptor that needs one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/farray.hpp"

namespace quelm {

// One value handed to a format: integer, real or text.  Text is viewed, not
// copied: it must outlive the write.
struct FValue {
  enum class Kind : std::uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  long long i = 0;
  double r = 0.0;
  std::string_view s;
};

class Format {
 public:
  // Parses the text once; a malformed text is a programming error and throws
  // std::logic_error.  Build each Format once (static const) and reuse it.
  explicit Format(std::string_view text);

  // Appends the values written as one formatted record; every line ends in '\n'.
  void write(std::string& out, std::span<const FValue> values) const;
  const std::string& text() const { return text_; }

 private:
  enum class Op : std::uint8_t { Lit, X, Slash, Colon, P, I, F, E, A, GroupBegin, GroupEnd };
  struct Item {
    Op op = Op::Lit;
    int w = 0;       // width (I, F, E, A), blanks (X), lines (/), scale (P)
    int d = 0;       // decimals (F, E); minimum digits for I in m
    int e = 0;       // exponent digits (E), 0 when not given
    int m = -1;      // Iw.m
    int repeat = 1;  // repeat count of a data descriptor or group
    int link = 0;    // GroupBegin: index of its GroupEnd; GroupEnd: index of its GroupBegin
    char letter = 'E';
    std::string lit;
  };
  friend struct FormatParser;

  static constexpr int max_depth = 16;  // nesting of parenthesised groups
  std::string text_;
  std::vector<Item> items_;
  std::size_t reversion_ = 0;  // item where reversion restarts
  bool has_data_ = false;
  bool reversion_has_data_ = false;
};

// Collects the values of one record: scalars, text and arrays, in order
// (an array stands for its values one after another, like an implied-DO
// list; a two-dimensional array in column order, first index fastest).
class FArgs {
 public:
  FArgs& add(int v) { return add_int(v); }
  FArgs& add(long v) { return add_int(v); }
  FArgs& add(long long v) { return add_int(v); }
  FArgs& add(unsigned v) { return add_int(v); }
  FArgs& add(unsigned long v) { return add_int(static_cast<long long>(v)); }
  FArgs& add(unsigned long long v) { return add_int(static_cast<long long>(v)); }
  FArgs& add(double v) {
    FValue x;
    x.kind = FValue::Kind::Real;
    x.r = v;
    v_.push_back(x);
    return *this;
  }
  FArgs& add(float v) { return add(static_cast<double>(v)); }
  FArgs& add(std::string_view s) {
    FValue x;
    x.kind = FValue::Kind::Text;
    x.s = s;
    v_.push_back(x);
    return *this;
  }
  FArgs& add(const char* s) { return add(std::string_view(s)); }
  FArgs& add(const std::string& s) { return add(std::string_view(s)); }
  FArgs& add(std::span<const double> a) {
    for (double x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<const float> a) {
    for (float x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<const int> a) {
    for (int x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<const std::string> a) {
    for (const std::string& x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<double> a) { return add(std::span<const double>(a)); }
  FArgs& add(std::span<float> a) { return add(std::span<const float>(a)); }
  FArgs& add(std::span<int> a) { return add(std::span<const int>(a)); }
  FArgs& add(const std::vector<double>& a) { return add(std::span<const double>(a)); }
  FArgs& add(const std::vector<float>& a) { return add(std::span<const float>(a)); }
  FArgs& add(const std::vector<int>& a) { return add(std::span<const int>(a)); }
  FArgs& add(const std::vector<std::string>& a) { return add(std::span<const std::string>(a)); }
  FArgs& add(const FArray1<double>& a) { return add(a.span()); }
  FArgs& add(const FArray1<float>& a) { return add(a.span()); }
  FArgs& add(const FArray1<int>& a) { return add(a.span()); }
  FArgs& add(const FArray2<double>& a) {
    return add(std::span<const double>(a.data(), static_cast<std::size_t>(a.size1()) * a.size2()));
  }
  FArgs& add(const FArray2<int>& a) {
    return add(std::span<const int>(a.data(), static_cast<std::size_t>(a.size1()) * a.size2()));
  }

  std::span<const FValue> values() const { return v_; }
  std::size_t size() const { return v_.size(); }
  void clear() { v_.clear(); }

 private:
  FArgs& add_int(long long v) {
    FValue x;
    x.i = v;
    v_.push_back(x);
    return *this;
  }
  std::vector<FValue> v_;
};

// The text of one record as a formatted WRITE produces it (lines end in '\n').
template <class... A>
std::string format_record(const Format& f, const A&... args) {
  FArgs fa;
  (fa.add(args), ...);
  std::string out;
  f.write(out, fa.values());
  return out;
}

// A record written without a format: one leading blank, then the values
// separated by one blank: integers as they are, text as it is, reals in the
// shortest form that reads back to the same double (fixed point for
// exponents -5..15, otherwise d.dddE+xx), so a free-format read of the line
// gives back exactly the values written.
void list_record(std::string& out, std::span<const FValue> values);
template <class... A>
std::string list_text(const A&... args) {
  FArgs fa;
  (fa.add(args), ...);
  std::string out;
  list_record(out, fa.values());
  return out;
}

}  // namespace quelm
