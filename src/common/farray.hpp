// One-based arrays.  Node, element, cell, layer and zone numbers are 1-based
// in every file and formula, so the arrays are too: A(1) is the first value.
// FArray2 is column-major with the first index varying fastest, as TETRA(i,e).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quelm {

template <class T>
class FArray1 {
 public:
  FArray1() = default;
  explicit FArray1(int n, T v = T{}) : d_(static_cast<std::size_t>(n > 0 ? n : 0), v) {}

  void resize(int n, T v = T{}) { d_.assign(static_cast<std::size_t>(n > 0 ? n : 0), v); }
  // At least n entries: those it holds stay, new ones are v.
  void grow(int n, T v = T{}) {
    if (n > size()) d_.resize(static_cast<std::size_t>(n), v);
  }
  void fill(T v) { std::fill(d_.begin(), d_.end(), v); }

  T& operator()(int i) {
    assert(i >= 1 && i <= size());
    return d_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= size());
    return d_[static_cast<std::size_t>(i - 1)];
  }

  int size() const { return static_cast<int>(d_.size()); }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  // Values 1..n as a span (n defaults to the whole array).
  std::span<T> span(int n = -1) { return {d_.data(), static_cast<std::size_t>(n < 0 ? size() : n)}; }
  std::span<const T> span(int n = -1) const {
    return {d_.data(), static_cast<std::size_t>(n < 0 ? size() : n)};
  }
  std::vector<T>& vec() { return d_; }
  const std::vector<T>& vec() const { return d_; }

 private:
  std::vector<T> d_;
};

template <class T>
class FArray2 {
 public:
  FArray2() = default;
  FArray2(int n1, int n2, T v = T{}) { resize(n1, n2, v); }

  void resize(int n1, int n2, T v = T{}) {
    n1_ = n1 > 0 ? n1 : 0;
    n2_ = n2 > 0 ? n2 : 0;
    d_.assign(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_), v);
  }
  // At least n1 x n2: every entry (i, j) it holds stays at (i, j), new ones are v.
  void grow(int n1, int n2, T v = T{}) {
    if (n1 <= n1_ && n2 <= n2_) return;
    FArray2 g(std::max(n1, n1_), std::max(n2, n2_), v);
    for (int j = 1; j <= n2_; ++j)
      std::copy_n(d_.data() + static_cast<std::size_t>(j - 1) * n1_, n1_,
                  g.d_.data() + static_cast<std::size_t>(j - 1) * g.n1_);
    *this = std::move(g);
  }
  void fill(T v) { std::fill(d_.begin(), d_.end(), v); }

  T& operator()(int i, int j) {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_);
    return d_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n1_) + static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i, int j) const {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_);
    return d_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n1_) + static_cast<std::size_t>(i - 1)];
  }

  int size1() const { return n1_; }
  int size2() const { return n2_; }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  // Column j (all first-index values) as a span.
  std::span<T> column(int j) { return {d_.data() + static_cast<std::size_t>(j - 1) * n1_, static_cast<std::size_t>(n1_)}; }
  std::span<const T> column(int j) const {
    return {d_.data() + static_cast<std::size_t>(j - 1) * n1_, static_cast<std::size_t>(n1_)};
  }

 private:
  int n1_ = 0, n2_ = 0;
  std::vector<T> d_;
};

template <class T>
class FArray3 {
 public:
  FArray3() = default;
  FArray3(int n1, int n2, int n3, T v = T{}) { resize(n1, n2, n3, v); }
  void resize(int n1, int n2, int n3, T v = T{}) {
    n1_ = n1 > 0 ? n1 : 0;
    n2_ = n2 > 0 ? n2 : 0;
    n3_ = n3 > 0 ? n3 : 0;
    d_.assign(static_cast<std::size_t>(n1_) * n2_ * n3_, v);
  }
  T& operator()(int i, int j, int k) {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return d_[(static_cast<std::size_t>(k - 1) * n2_ + (j - 1)) * n1_ + (i - 1)];
  }
  const T& operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return d_[(static_cast<std::size_t>(k - 1) * n2_ + (j - 1)) * n1_ + (i - 1)];
  }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  int size3() const { return n3_; }

 private:
  int n1_ = 0, n2_ = 0, n3_ = 0;
  std::vector<T> d_;
};

using RArray1 = FArray1<double>;
using IArray1 = FArray1<int>;
using RArray2 = FArray2<double>;
using IArray2 = FArray2<int>;

}  // namespace quelm
