#pragma once
// The curve as a described field and in data assets:
//   {"keys": [[time, value, inTangent, outTangent], ...]}
// A key of two numbers [time, value] takes the default tangents from its
// neighbours in the list. Keys that the curve refuses are an error.
#include "engine/anim/Curve.h"
#include "engine/prefab/ComponentType.h"

namespace engine::prefab {

template <>
struct FieldCodec<Curve> {
  static void Read(const Json& j, Curve& out, const ReferenceMap&);
  static Json Write(const Curve& c, const ReferenceMap&);
};

}  // namespace engine::prefab
