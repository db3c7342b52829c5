// Element-to-position map of a matrix pattern: for every tetrahedron e and
// local nodes j, k the position in JA of the entry (TETRA(j,e), TETRA(k,e)).
// An upper pattern (the symmetric systems) has one entry for the pair j, k
// and for k, j: 10 positions per element, held once each.  Full rows (the
// nonsymmetric system) have all 16.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace quelm {

class ElementPositions {
 public:
  // NT elements, 10 positions each; (j, k) and (k, j) name the same one.
  void resize_upper(int NT) { size(NT, 10); }
  // NT elements, 16 positions each.
  void resize_full(int NT) { size(NT, 16); }

  int& operator()(int j, int k, int e) { return d_[at(j, k, e)]; }
  int operator()(int j, int k, int e) const { return d_[at(j, k, e)]; }

  // The positions of element e in slot order: for the upper map the pairs
  // (1,1), (1,2), (1,3), (1,4), (2,2), (2,3), (2,4), (3,3), (3,4), (4,4).
  const int* element(int e) const {
    assert(e >= 1 && e <= nt_);
    return d_.data() + static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(stride_);
  }

  int elements() const { return nt_; }
  int per_element() const { return stride_; }

 private:
  using Slots = std::array<std::array<unsigned char, 4>, 4>;
  // Slots of the upper map: rows of the upper triangle one after another,
  // the lower triangle mirrored onto them.
  static constexpr Slots UPPER{{{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}}};
  static constexpr Slots FULL{{{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}}};

  void size(int NT, int stride) {
    nt_ = NT > 0 ? NT : 0;
    stride_ = stride;
    d_.assign(static_cast<std::size_t>(nt_) * static_cast<std::size_t>(stride_), 0);
  }
  std::size_t at(int j, int k, int e) const {
    assert(j >= 1 && j <= 4 && k >= 1 && k <= 4 && e >= 1 && e <= nt_);
    const int lo = (j < k ? j : k) - 1, hi = (j < k ? k : j) - 1;
    const int slot = stride_ == 10 ? lo * 4 - lo * (lo - 1) / 2 + (hi - lo) : (k - 1) * 4 + (j - 1);
    return static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(slot);
  }

  int nt_ = 0, stride_ = 16;
  std::vector<int> d_;
};

}  // namespace quelm
