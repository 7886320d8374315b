#pragma once
// Boxes bucketed by their lower corner on a uniform grid, for rectangle
// queries over a set that changes less often than it is asked: a query reads
// only the cells that its rectangle, grown by the widest and tallest box, can
// reach, and tests each box read exactly. A box meets a rectangle as the map's
// closed overlap tests have it: unless an edge comparison says it is apart, so
// an edge that is not a number never keeps a box out. Boxes with an edge or a
// size that is not finite are kept apart and always tested.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KXW::Map {

class BoxGrid {
 public:
  // The edges of boxes by component, indexed alike.
  struct Edges {
    std::vector<float> xMin, yMin, xMax, yMax;
    size_t size() const { return xMin.size(); }
    void Add(float x0, float y0, float x1, float y1) {
      xMin.push_back(x0), yMin.push_back(y0), xMax.push_back(x1), yMax.push_back(y1);
    }
    // The last box takes the removed one's place.
    void EraseAt(size_t i) {
      for (auto* v : {&xMin, &yMin, &xMax, &yMax}) {
        (*v)[i] = v->back();
        v->pop_back();
      }
    }
    void Resize(size_t n) {
      for (auto* v : {&xMin, &yMin, &xMax, &yMax}) v->resize(n);
    }
  };

  static bool Meets(float x0, float y0, float x1, float y1, float qx0, float qy0, float qx1, float qy1) {
    return !(x0 > qx1) & !(x1 < qx0) & !(y0 > qy1) & !(y1 < qy0);
  }

  // Calls take(k, meets) for the boxes k from..to of e in order, meets being 1 when box k meets the
  // rectangle and 0 when not, without branching on the tests; runs of four that all miss may be passed over.
  template <class Take>
  static void Test(const Edges& e, size_t from, size_t to, float qx0, float qy0, float qx1, float qy1, Take take) {
    const float *x0 = e.xMin.data(), *y0 = e.yMin.data(), *x1 = e.xMax.data(), *y1 = e.yMax.data();
    size_t k = from;
#if defined(__SSE2__)
    const Quad q(qx0, qy0, qx1, qy1);
    for (; k + 4 <= to; k += 4) {
      const unsigned bits = q.Mask(e, k);
      if (!bits) continue;
      for (unsigned j = 0; j < 4; ++j) take(k + j, (bits >> j) & 1);
    }
#endif
    for (; k < to; ++k) take(k, static_cast<unsigned>(Meets(x0[k], y0[k], x1[k], y1[k], qx0, qy0, qx1, qy1)));
  }

  // For each box k from..to of e, in order: put(count, k), then count grows by one when the box meets the
  // rectangle; returns the new count.
  template <class Put>
  static size_t Pick(const Edges& e, size_t from, size_t to, float qx0, float qy0, float qx1, float qy1, size_t count,
                     Put put) {
    Test(e, from, to, qx0, qy0, qx1, qy1, [&](size_t k, unsigned meets) {
      put(count, k);
      count += meets;
    });
    return count;
  }

  // Appends the boxes from..to of e that meet the rectangle (their index, or their position without one);
  // returns the new count. found has room for to - from more.
  static size_t Scan(const Edges& e, size_t from, size_t to, const uint32_t* index, float qx0, float qy0, float qx1,
                     float qy1, uint32_t* found, size_t count) {
    if (!index)
      return Pick(e, from, to, qx0, qy0, qx1, qy1, count,
                  [found](size_t at, size_t k) { found[at] = static_cast<uint32_t>(k); });
    return Pick(e, from, to, qx0, qy0, qx1, qy1, count, [found, index](size_t at, size_t k) { found[at] = index[k]; });
  }

  // Calls hit(k) for each box k from..to of e that meets the rectangle, in order.
  template <class Hit>
  static void ScanEach(const Edges& e, size_t from, size_t to, float qx0, float qy0, float qx1, float qy1, Hit hit) {
    const float *x0 = e.xMin.data(), *y0 = e.yMin.data(), *x1 = e.xMax.data(), *y1 = e.yMax.data();
    size_t k = from;
#if defined(__SSE2__)
    const Quad q(qx0, qy0, qx1, qy1);
    for (; k + 4 <= to; k += 4) {
      for (unsigned bits = q.Mask(e, k); bits; bits &= bits - 1)
        hit(k + static_cast<size_t>(std::countr_zero(bits)));
    }
#endif
    for (; k < to; ++k)
      if (Meets(x0[k], y0[k], x1[k], y1[k], qx0, qy0, qx1, qy1)) hit(k);
  }

  // edges(i) gives box i as {xMin, yMin, xMax, yMax}; about `perCell` boxes a cell.
  template <class EdgesOf>
  void Build(size_t n, EdgesOf edges, double perCell = 8) {
    unordered_.clear();
    unorderedEdges_ = Edges();
    cellOf_.assign(n, kApart);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    widest_ = tallest_ = 0;
    size_t placed = 0;
    for (size_t i = 0; i < n; ++i) {
      const std::array<float, 4> b = edges(i);
      const float w = b[2] - b[0], h = b[3] - b[1];
      if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(w) || !std::isfinite(h)) {
        unordered_.push_back(static_cast<uint32_t>(i));
        unorderedEdges_.Add(b[0], b[1], b[2], b[3]);
        continue;
      }
      x0 = std::min(x0, b[0]), y0 = std::min(y0, b[1]), x1 = std::max(x1, b[0]), y1 = std::max(y1, b[1]);
      widest_ = std::max(widest_, w), tallest_ = std::max(tallest_, h);
      cellOf_[i] = 0;
      ++placed;
    }
    const auto side = static_cast<uint32_t>(std::clamp(std::sqrt(static_cast<double>(placed) / perCell), 1.0, 256.0));
    originX_ = x0, originY_ = y0, farX_ = x1, farY_ = y1;
    const auto axis = [&](float from, float to, float& scale, uint32_t& count) {
      const float span = to - from;
      scale = span > 0 ? static_cast<float>(side) / span : 0;
      count = std::isfinite(scale) && scale > 0 ? side : 1;
      if (count == 1) scale = 0;
    };
    axis(x0, x1, scaleX_, columns_);
    axis(y0, y1, scaleY_, rows_);
    cellStart_.assign(size_t{columns_} * rows_ + 1, 0);
    for (size_t i = 0; i < n; ++i) {
      if (cellOf_[i] == kApart) continue;
      const std::array<float, 4> b = edges(i);
      cellOf_[i] = Row(b[1]) * columns_ + Column(b[0]);
      ++cellStart_[cellOf_[i] + 1];
    }
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    entries_.Resize(placed);
    index_.resize(placed);
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
      if (cellOf_[i] == kApart) continue;
      const uint32_t at = fill_[cellOf_[i]]++;
      const std::array<float, 4> b = edges(i);
      entries_.xMin[at] = b[0], entries_.yMin[at] = b[1], entries_.xMax[at] = b[2], entries_.yMax[at] = b[3];
      index_[at] = static_cast<uint32_t>(i);
    }
  }

  // Appends the indices of the boxes that meet the rectangle, grouped by cell and in index order within
  // one; returns the new count. found has room for every box. The rectangle has no NaN edge.
  size_t Find(float qx0, float qy0, float qx1, float qy1, uint32_t* found, size_t count = 0) const {
    count = Scan(unorderedEdges_, 0, unordered_.size(), unordered_.data(), qx0, qy0, qx1, qy1, found, count);
    Rows(qx0, qy0, qx1, qy1, [&](uint32_t from, uint32_t to) {
      count = Scan(entries_, from, to, index_.data(), qx0, qy0, qx1, qy1, found, count);
      return false;
    });
    return count;
  }
  // The same boxes handed to take(found, count) a few at a time, until it returns true; returns whether it
  // did. found has room for every box.
  template <class Take>
  bool FindUntil(float qx0, float qy0, float qx1, float qy1, uint32_t* found, Take take) const {
    const size_t some = Scan(unorderedEdges_, 0, unordered_.size(), unordered_.data(), qx0, qy0, qx1, qy1, found, 0);
    if (some && take(found, some)) return true;
    return Rows(qx0, qy0, qx1, qy1, [&](uint32_t from, uint32_t to) {
      const size_t count = Scan(entries_, from, to, index_.data(), qx0, qy0, qx1, qy1, found, 0);
      return count && take(found, count);
    });
  }

  // How many boxes Find reads for the rectangle, at most.
  size_t Candidates(float qx0, float qy0, float qx1, float qy1) const {
    size_t count = unordered_.size();
    Rows(qx0, qy0, qx1, qy1, [&](uint32_t from, uint32_t to) {
      count += to - from;
      return false;
    });
    return count;
  }
  // Calls take(i, meets) for each box i that Find reads, meets being 1 when it meets the rectangle and 0
  // when not, without branching on the tests. The rectangle has no NaN edge.
  template <class Take>
  void Read(float qx0, float qy0, float qx1, float qy1, Take take) const {
    const auto read = [&](const Edges& e, size_t from, size_t to, const uint32_t* index) {
      Test(e, from, to, qx0, qy0, qx1, qy1, [&](size_t k, unsigned meets) { take(index[k], meets); });
    };
    read(unorderedEdges_, 0, unordered_.size(), unordered_.data());
    Rows(qx0, qy0, qx1, qy1, [&](uint32_t from, uint32_t to) {
      read(entries_, from, to, index_.data());
      return false;
    });
  }

  // Whether Find gives its boxes in index order whatever the rectangle.
  bool FindsInOrder() const { return index_.empty(); }

 private:
#if defined(__SSE2__)
  // The rectangle's edges four wide: Mask(e, k) has bit j set when box k + j meets it.
  struct Quad {
    __m128 x0, y0, x1, y1;
    Quad(float qx0, float qy0, float qx1, float qy1)
        : x0(_mm_set1_ps(qx0)), y0(_mm_set1_ps(qy0)), x1(_mm_set1_ps(qx1)), y1(_mm_set1_ps(qy1)) {}
    unsigned Mask(const Edges& e, size_t k) const {
      const __m128 m = _mm_and_ps(
          _mm_and_ps(_mm_cmpngt_ps(_mm_loadu_ps(e.xMin.data() + k), x1), _mm_cmpnlt_ps(_mm_loadu_ps(e.xMax.data() + k), x0)),
          _mm_and_ps(_mm_cmpngt_ps(_mm_loadu_ps(e.yMin.data() + k), y1), _mm_cmpnlt_ps(_mm_loadu_ps(e.yMax.data() + k), y0)));
      return static_cast<unsigned>(_mm_movemask_ps(m));
    }
  };
#endif
  static constexpr uint32_t kApart = UINT32_MAX;
  static uint32_t Bucket(float v, float origin, float scale, uint32_t count) {
    const float c = (v - origin) * scale;
    if (!(c > 0)) return 0;
    return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<uint32_t>(c);
  }
  uint32_t Column(float x) const { return Bucket(x, originX_, scaleX_, columns_); }
  uint32_t Row(float y) const { return Bucket(y, originY_, scaleY_, rows_); }
  // Calls row(from, to) for each row's run of the cells that a box meeting the rectangle can lie in,
  // until it returns true; returns whether it did.
  template <class Row_>
  bool Rows(float qx0, float qy0, float qx1, float qy1, Row_ row) const {
    if (index_.empty()) return false;
    // Slack for rounding: a box whose corner lies just outside the grown rectangle is read too.
    const float padX = widest_ + (std::fabs(qx0) + widest_) * 1e-5f + 1e-3f;
    const float padY = tallest_ + (std::fabs(qy0) + tallest_) * 1e-5f + 1e-3f;
    if (qx1 < originX_ || qy1 < originY_ || qx0 - padX > farX_ || qy0 - padY > farY_) return false;
    const uint32_t cx0 = Column(qx0 - padX), cx1 = Column(qx1), cy0 = Row(qy0 - padY), cy1 = Row(qy1);
    for (uint32_t cy = cy0; cy <= cy1; ++cy)  // the cells of one row are contiguous
      if (row(cellStart_[cy * columns_ + cx0], cellStart_[cy * columns_ + cx1 + 1])) return true;
    return false;
  }

  float originX_ = 0, originY_ = 0, farX_ = 0, farY_ = 0, scaleX_ = 0, scaleY_ = 0;
  float widest_ = 0, tallest_ = 0;
  uint32_t columns_ = 1, rows_ = 1;
  std::vector<uint32_t> cellStart_;  // per cell in row order, then the end
  Edges entries_;                    // by cell, index order within a cell
  std::vector<uint32_t> index_;      // beside entries_
  std::vector<uint32_t> unordered_;
  Edges unorderedEdges_;
  std::vector<uint32_t> cellOf_, fill_;  // building scratch
};

}  // namespace KXW::Map
