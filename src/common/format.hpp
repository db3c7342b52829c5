// The record formatter: one engine that takes a format text as the listings
// and series print it, e.g. "(I6,2(1PE13.6),I6,1PE10.3)", parses it once into
// edit descriptors, and writes values with it the way a formatted WRITE does.
//
// Supported: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Aw, A, nX, kP scale factors,
// quoted text ('' inside stands for '), '/', repeat counts on descriptors and
// groups, reversion to the last top-level group when values remain, ending
// before the next data descriptor when the values run out, asterisks in a
// field too narrow for its value, and the three-digit exponent without E.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/farray.hpp"

namespace quelm {

// One value handed to a format: integer, real or text.
struct FValue {
  enum class Kind : std::uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  long long i = 0;
  double r = 0.0;
  std::string_view s;
};

class Format {
 public:
  // Parses the text once; a malformed text is a programming error and throws std::logic_error.
  explicit Format(std::string_view text);

  // Writes the values as one formatted record; every produced line ends in '\n'.
  void write(std::string& out, std::span<const FValue> values) const;
  std::string text() const { return text_; }

  enum class Op : std::uint8_t { Lit, X, Slash, I, F, E, A, P, GroupBegin, GroupEnd };
  struct Item {
    Op op;
    int w = 0, d = 0, e = 0, m = -1;  // widths; for GroupBegin: repeat in w, matching end in d
    int repeat = 1;                   // repeat count of a data descriptor
    std::string lit;
  };

 private:
  std::string text_;
  std::vector<Item> items_;
  int reversion_ = 0;  // item index where reversion restarts
  bool has_data_ = false;
};

// Collects the values of one record: scalars, text and arrays, in order
// (an array stands for its values one after another, like an implied-DO list).
class FArgs {
 public:
  FArgs& add(int v) { return add_int(v); }
  FArgs& add(long v) { return add_int(v); }
  FArgs& add(long long v) { return add_int(v); }
  FArgs& add(unsigned v) { return add_int(v); }
  FArgs& add(double v) {
    v_.push_back({FValue::Kind::Real, 0, v, {}});
    return *this;
  }
  FArgs& add(float v) { return add(static_cast<double>(v)); }
  FArgs& add(std::string_view s) {
    v_.push_back({FValue::Kind::Text, 0, 0.0, s});
    return *this;
  }
  FArgs& add(const char* s) { return add(std::string_view(s)); }
  FArgs& add(const std::string& s) { return add(std::string_view(s)); }
  FArgs& add(std::span<const double> a) {
    for (double x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<const int> a) {
    for (int x : a) add(x);
    return *this;
  }
  FArgs& add(std::span<double> a) { return add(std::span<const double>(a)); }
  FArgs& add(std::span<int> a) { return add(std::span<const int>(a)); }
  FArgs& add(const std::vector<double>& a) { return add(std::span<const double>(a)); }
  FArgs& add(const std::vector<int>& a) { return add(std::span<const int>(a)); }
  FArgs& add(const FArray1<double>& a) { return add(a.span()); }
  FArgs& add(const FArray1<int>& a) { return add(a.span()); }

  std::span<const FValue> values() const { return v_; }
  void clear() { v_.clear(); }

 private:
  FArgs& add_int(long long v) {
    v_.push_back({FValue::Kind::Int, v, 0.0, {}});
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
// separated by blanks (integers as they are, reals in 1PE15.7, text as is).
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
