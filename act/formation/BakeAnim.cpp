/*
 * Reads and writes baked animation records as JSON and starts their playback by handing a frame
 * range to the renderers' materials. Each record type has a table of named fields, through which
 * one shared codec converts it; nested records pass through the same codec. Playing a clip stores
 * its range in the component and copies it into every renderer's property block. No frame is
 * advanced here: the blocks receive an offset and a speed relative to the level time, so they need
 * rewriting only when the clip or the speed changes.
 */
#include "act/formation/BakeAnim.h"

#include <cmath>
#include <functional>

#include "core/log/D.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Time.h"

namespace {

using KXW::BakeAnim;
using engine::prefab::DescriptionError;
using engine::prefab::FieldCodec;
using engine::prefab::Json;
using engine::prefab::ReferenceMap;

// One record's fields, read and written with their codecs; bones name objects
// of the same description, so the references are passed on.
template <class T>
struct RecordField {
  const char* name;
  std::function<void(const Json&, T&, const ReferenceMap&)> read;
  std::function<Json(const T&, const ReferenceMap&)> write;
};
// Wraps a member pointer in two functions that share one signature, so members of different types
// fit in the same table. The name is kept as a bare pointer and must outlive the table, as a
// string literal does.
template <class T, class M>
RecordField<T> Member(const char* name, M T::*m) {
  return {name, [m](const Json& j, T& out, const ReferenceMap& refs) { FieldCodec<M>::Read(j, out.*m, refs); },
          [m](const T& v, const ReferenceMap& refs) { return FieldCodec<M>::Write(v.*m, refs); }};
}

template <class T>
struct BakedRecordCodec {
  static const std::vector<RecordField<T>>& Fields();
  static const char* TypeName();
  // Fields absent from the JSON keep the value that out already had, and an unknown key throws.
  // Values are stored as they are met, so a throw can leave out partly filled.
  static void Read(const Json& j, T& out, const ReferenceMap& refs) {
    if (!j.is_object()) engine::prefab::detail::BadValue("an object", j);
    for (const auto& [key, value] : j.items()) {
      const RecordField<T>* f = nullptr;
      for (const auto& field : Fields())
        if (key == field.name) f = &field;
      if (!f) throw DescriptionError(std::string("a ") + TypeName() + " has no field " + key);
      f->read(value, out, refs);
    }
  }
  static Json Write(const T& v, const ReferenceMap& refs) {
    Json out = Json::object();
    for (const auto& field : Fields()) out[field.name] = field.write(v, refs);
    return out;
  }
};

}  // namespace

// These specializations have to stand outside the unnamed namespace, which does not enclose
// engine::prefab. They also have to come before the field tables below, whose members need the
// codecs of the nested records.
template <>
struct engine::prefab::FieldCodec<BakeAnim::AnimData> : BakedRecordCodec<BakeAnim::AnimData> {};
template <>
struct engine::prefab::FieldCodec<BakeAnim::BoneData> : BakedRecordCodec<BakeAnim::BoneData> {};
template <>
struct engine::prefab::FieldCodec<BakeAnim::BoneFrame> : BakedRecordCodec<BakeAnim::BoneFrame> {};
template <>
struct engine::prefab::FieldCodec<BakeAnim::Anim> : BakedRecordCodec<BakeAnim::Anim> {};

namespace {

template <>
const char* BakedRecordCodec<BakeAnim::AnimData>::TypeName() { return "KXW.BakeAnim.AnimData"; }
template <>
const std::vector<RecordField<BakeAnim::AnimData>>& BakedRecordCodec<BakeAnim::AnimData>::Fields() {
  using T = BakeAnim::AnimData;
  // The table is built on first use and then kept, so it does not depend on the order in which
  // static objects are initialized.
  static const std::vector<RecordField<T>> f = {Member("name", &T::name), Member("index", &T::index),
                                                Member("length", &T::length)};
  return f;
}
template <>
const char* BakedRecordCodec<BakeAnim::BoneData>::TypeName() { return "KXW.BakeAnim.BoneData"; }
template <>
const std::vector<RecordField<BakeAnim::BoneData>>& BakedRecordCodec<BakeAnim::BoneData>::Fields() {
  using T = BakeAnim::BoneData;
  static const std::vector<RecordField<T>> f = {Member("bone", &T::bone), Member("position", &T::position),
                                                Member("quaternion", &T::quaternion), Member("scale", &T::scale)};
  return f;
}
template <>
const char* BakedRecordCodec<BakeAnim::BoneFrame>::TypeName() { return "KXW.BakeAnim.BoneFrame"; }
template <>
const std::vector<RecordField<BakeAnim::BoneFrame>>& BakedRecordCodec<BakeAnim::BoneFrame>::Fields() {
  static const std::vector<RecordField<BakeAnim::BoneFrame>> f = {Member("bones", &BakeAnim::BoneFrame::bones)};
  return f;
}
template <>
const char* BakedRecordCodec<BakeAnim::Anim>::TypeName() { return "KXW.BakeAnim.Anim"; }
template <>
const std::vector<RecordField<BakeAnim::Anim>>& BakedRecordCodec<BakeAnim::Anim>::Fields() {
  using T = BakeAnim::Anim;
  static const std::vector<RecordField<T>> f = {Member("datas", &T::datas), Member("frames", &T::frames)};
  return f;
}

// Writes the values into the block of every renderer here and under active children.
template <class F>
void EachBlock(BakeAnim& self, F write) {
  for (engine::Renderer* r : self.GetComponentsInChildren<engine::Renderer>()) {
    engine::MaterialPropertyBlock block;
    // Setting a block replaces the renderer's former one, so the current values are fetched first;
    // otherwise properties not written here would be lost.
    r->GetPropertyBlock(block);
    write(block);
    r->SetPropertyBlock(block);
  }
}

}  // namespace

namespace KXW {

// The first entry with the name wins. For an unknown name nothing happens, and the clip already
// playing goes on.
void BakeAnim::PlayAnim(const std::string& animName) {
  for (const AnimData& d : anim.datas) {
    if (d.name == animName) {
      const AnimData entry = d;  // PlayFrame keeps its own copy
      PlayFrame(&entry, 0);
      return;
    }
  }
}

void BakeAnim::PlayFrame(const AnimData* data, int offFrame) {
  animData = data ? std::optional<AnimData>(*data) : std::nullopt;
  if (!data) {
    D::Error("PlayFrame Error: animData is null");
    return;
  }
  // A length below 1 must not reach the remainder below, which would divide by zero. Both error
  // paths clear animData but leave the frame numbers and the renderers' blocks as they were.
  if (data->length < 1) {
    animData.reset();
    D::Error("PlayFrame Error: animData.length is 0");
    return;
  }
  frameBegin = data->index;
  // With index 10, length 20 and offFrame 25 the offset wraps to 5 and the current frame is 15.
  // The blocks then get start 10 and end 30, one past the last frame.
  frameOffset = offFrame % data->length;
  frameCount = data->length;
  frameCurrent = frameBegin + frameOffset;
  const float now = engine::Time::TimeSinceLevelLoad();
  EachBlock(*this, [&](engine::MaterialPropertyBlock& b) {
    b.SetFloat("_AnimStart", static_cast<float>(frameBegin));
    b.SetFloat("_AnimEnd", static_cast<float>(frameBegin + frameCount));
    // Subtracting the elapsed part makes the clip begin now: with offset 5, speed 30 and time 2
    // this stores -55, and adding 2 * 30 gives 5 again.
    b.SetFloat("_AnimOff", static_cast<float>(frameOffset) - now * speed);
    b.SetFloat("_Speed", speed);
  });
}

void BakeAnim::ChangeSpeed(float s) {
  const float now = engine::Time::TimeSinceLevelLoad();
  // Without a frame range there is nothing to take the remainder by, so only the speed changes.
  if (frameCount > 0) {
    const float off = static_cast<float>(frameOffset);
    const int c = static_cast<int>(std::ceil((now * s + off) - (now * speed + off)));
    frameOffset = (frameOffset + c) % frameCount;
  }
  // Assigned between the two steps on purpose: the calculation above needs the old speed, the
  // blocks below the new one.
  speed = s;
  // The frame range stays in each block; only the offset and the speed change.
  EachBlock(*this, [&](engine::MaterialPropertyBlock& b) {
    b.SetFloat("_AnimOff", static_cast<float>(frameOffset) - now * speed);
    b.SetFloat("_Speed", speed);
  });
}

void BakeAnim::RemapReferences(const engine::CloneMap& map) {
  // Every bone in every frame goes through the map, since the frames hold their own references to
  // the bones.
  for (BoneFrame& f : anim.frames)
    for (BoneData& b : f.bones) b.bone = map.Map(b.bone);
}

void RegisterBakeAnimTypes() {
  // The frame numbers and animData are not registered, because PlayFrame derives them; a
  // description supplies just these three fields.
  engine::prefab::ComponentType<BakeAnim>(BakeAnim::kTypeName)
      .Field("length", &BakeAnim::length)
      .Field("anim", &BakeAnim::anim)
      .Field("speed", &BakeAnim::speed);
}

}  // namespace KXW
