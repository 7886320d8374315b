/*
 * Formats a cell rectangle and splits the difference of two overlapping ones into four strips.
 */
#include "map/core/Rect2D.h"

#include <cstdlib>

namespace KXW::Map {

std::string Rect2D::ToString() const {
  return std::to_string(minX) + ", " + std::to_string(minY) + ", " + std::to_string(maxX) + ", " +
         std::to_string(maxY);
}

void Rect2D::GetDifference(const Rect2D& a, const Rect2D& b, std::array<Rect2D, 4>& out) {
  const Rect2D& L = a.minX < b.minX ? a : b;
  const Rect2D& R = a.minX < b.minX ? b : a;
  const int32_t d1 = std::abs(a.minX - b.minX), d2 = std::abs(a.maxX - b.maxX);
  // For a = (0,0,4,4) and b = (1,1,5,5), m is 4 and the strips are (0,0,0,4), (1,0,4,0), (1,5,4,5)
  // and (5,1,5,5).
  const int32_t m = R.maxX - d2;
  out[0] = {L.minX, L.minY, L.minX + d1 - 1, L.maxY};
  out[1] = L.minY < R.minY ? Rect2D{R.minX, L.minY, m, R.minY - 1} : Rect2D{R.minX, R.maxY + 1, m, L.maxY};
  out[2] = L.minY <= R.minY ? Rect2D{R.minX, L.maxY + 1, m, R.maxY} : Rect2D{R.minX, R.minY, m, L.minY - 1};
  out[3] = {m + 1, R.minY, R.maxX, R.maxY};
}

}  // namespace KXW::Map
