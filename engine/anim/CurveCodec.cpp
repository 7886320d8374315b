/*
 * Turns a curve into JSON and back. Reading builds the curve from all keys first and then fills in
 * the missing tangents, since neighbours are known only once the keys are sorted. The caller's
 * curve is assigned last, so a description that throws leaves it unchanged.
 */
#include "engine/anim/CurveCodec.h"

#include <algorithm>

namespace engine::prefab {

void FieldCodec<Curve>::Read(const Json& j, Curve& out, const ReferenceMap&) {
  // The end iterator stands for a wrong shape as well as a missing member; an extra member is an
  // error too.
  auto keys = j.is_object() && j.size() == 1 ? j.find("keys") : j.end();
  if (keys == j.end() || !keys->is_array()) detail::BadValue("{\"keys\": [[time, value, in, out], ...]}", j);
  std::vector<Keyframe> frames;
  std::vector<float> defaulted;  // times of keys given without tangents
  for (const Json& k : *keys) {
    if (!k.is_array() || (k.size() != 2 && k.size() != 4)) detail::BadValue("a key of 2 or 4 numbers", k);
    Keyframe f;
    f.time = detail::NumberIn<float>(k[0]);
    f.value = detail::NumberIn<float>(k[1]);
    if (k.size() == 4) {
      f.inTangent = detail::NumberIn<float>(k[2]);
      f.outTangent = detail::NumberIn<float>(k[3]);
    } else {
      defaulted.push_back(f.time);
    }
    frames.push_back(f);
  }
  Curve c(frames);
  // A shorter curve means a key was refused.
  if (c.Length() != static_cast<int>(frames.size())) throw DescriptionError("a curve has two keys at one time");
  for (int i = 0; i < c.Length(); ++i) {
    Keyframe k = c.GetKey(i);
    if (std::find(defaulted.begin(), defaulted.end(), k.time) == defaulted.end()) continue;
    const bool hasPrev = i > 0, hasNext = i + 1 < c.Length();
    // At either end the key stands in for its missing neighbour, which makes the slope one-sided.
    const Keyframe a = hasPrev ? c.GetKey(i - 1) : k;
    const Keyframe b = hasNext ? c.GetKey(i + 1) : k;
    k.inTangent = k.outTangent = hasPrev || hasNext ? (b.value - a.value) / (b.time - a.time) : 0.0f;
    c.MoveKey(i, k);
  }
  out = std::move(c);
}

Json FieldCodec<Curve>::Write(const Curve& c, const ReferenceMap&) {
  Json keys = Json::array();
  for (const Keyframe& k : c.Keys()) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
  return Json{{"keys", std::move(keys)}};
}

}  // namespace engine::prefab
