#pragma once
// Builds a graphic's mesh: vertices and triangles, quads added four vertices
// at a time (bottom left, top left, top right, bottom right by convention).
#include <cstdint>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class VertexHelper {
 public:
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddTriangle(int a, int b, int c) {
    indices_.insert(indices_.end(), {a, b, c});
  }
  // Four vertices and the two triangles over them.
  void AddUIVertexQuad(const UIVertex (&quad)[4]) {
    const int start = currentVertCount();
    for (const UIVertex& v : quad) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
  }
  // Out-of-range indices throw ArgumentError.
  void PopulateUIVertex(UIVertex& out, int i) const { out = vertices_.at(Checked(i)); }
  void SetUIVertex(const UIVertex& v, int i) { vertices_.at(Checked(i)) = v; }

  // The mesh as a triangle list: three vertices a triangle, in index order.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (int i : indices_) stream.push_back(vertices_[static_cast<size_t>(i)]);
  }
  // Adds a triangle list: its vertices, and a triangle for each three.
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    const int start = currentVertCount();
    for (const UIVertex& v : stream) AddVert(v);
    for (int i = 0; i + 2 < static_cast<int>(stream.size()); i += 3) AddTriangle(start + i, start + i + 1, start + i + 2);
  }

  const std::vector<UIVertex>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }

 private:
  size_t Checked(int i) const {
    if (i < 0 || i >= currentVertCount()) throw ArgumentError("vertex index " + std::to_string(i) + " out of range");
    return static_cast<size_t>(i);
  }
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
