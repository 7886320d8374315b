#pragma once
// JSON data assets through the field codecs of described components:
//
//   JsonDataAssetType<KXW::TrackInfo>("track")
//       .Field("speed", &KXW::TrackInfo::speed)
//       .Field("height", &KXW::TrackInfo::height);   // an engine::Curve, say
//
// The payload is one JSON object of those fields; missing fields keep the
// type's defaults, unknown ones and values of the wrong kind fail the load.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/prefab/ComponentType.h"

namespace engine {

namespace detail {
// Parses the payload as a JSON object; throws prefab::DescriptionError.
prefab::Json ParseDataAssetJson(std::span<const uint8_t> bytes);
[[noreturn]] void UnknownDataAssetField(const std::string& typeName, const std::string& field);
}  // namespace detail

// The named fields of T read from a JSON object with the field codecs:
// missing fields keep T's defaults, unknown ones and values of the wrong kind throw.
template <class T>
class JsonFieldTable {
 public:
  template <class M, class C>
  void Add(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    fields_.push_back({name, [member, name](T& t, const prefab::Json& j, const prefab::ReferenceMap& refs) {
                         try {
                           prefab::FieldCodec<M>::Read(j, t.*member, refs);
                         } catch (const std::exception& e) {
                           throw prefab::DescriptionError("field " + name + ": " + e.what());
                         }
                       }});
  }
  void Read(const std::string& typeName, const prefab::Json& object, T& out) const {
    const prefab::ReferenceMap none;
    for (const auto& [key, value] : object.items()) {
      const Entry* f = nullptr;
      for (const Entry& e : fields_)
        if (e.name == key) f = &e;
      if (!f) detail::UnknownDataAssetField(typeName, key);
      f->read(out, value, none);
    }
  }

 private:
  struct Entry {
    std::string name;
    std::function<void(T&, const prefab::Json&, const prefab::ReferenceMap&)> read;
  };
  std::vector<Entry> fields_;
};

template <class T>
class JsonDataAssetType {
  static_assert(std::is_base_of_v<Object, T> && std::is_default_constructible_v<T>);

 public:
  explicit JsonDataAssetType(const std::string& typeName) : fields_(std::make_shared<JsonFieldTable<T>>()) {
    DataAssetKinds::Register(typeName, [typeName, fields = fields_](std::span<const uint8_t> bytes) {
      const prefab::Json j = detail::ParseDataAssetJson(bytes);
      auto out = std::make_shared<T>();
      fields->Read(typeName, j, *out);
      return std::static_pointer_cast<Object>(out);
    });
  }

  template <class M, class C>
  JsonDataAssetType& Field(const std::string& name, M C::*member) {
    fields_->Add(name, member);
    return *this;
  }

 private:
  std::shared_ptr<JsonFieldTable<T>> fields_;
};

// Settings assets: ".asset" files, opaque payloads of the kind "asset", hold
// {"type": "KeepScaleConfig", "fields": {...}}; each type registers here with
// its fields, and an optional check that refuses a decoded object (throws).
class SettingsAssetTypes {
 public:
  using Decoder = std::function<std::shared_ptr<Object>(const prefab::Json& fields)>;
  // Installs the "asset" kind on first use.
  static void Register(const std::string& typeName, Decoder decoder);
  // Throws prefab::DescriptionError for bad bytes or an unknown type.
  static std::shared_ptr<Object> Decode(std::span<const uint8_t> bytes);
};

template <class T>
class SettingsAssetType {
  static_assert(std::is_base_of_v<Object, T> && std::is_default_constructible_v<T>);

 public:
  using Check = std::function<void(const T&)>;
  explicit SettingsAssetType(const std::string& typeName, Check check = nullptr)
      : fields_(std::make_shared<JsonFieldTable<T>>()) {
    SettingsAssetTypes::Register(typeName, [typeName, fields = fields_, check](const prefab::Json& j) {
      auto out = std::make_shared<T>();
      fields->Read(typeName, j, *out);
      if (check) check(*out);
      return std::static_pointer_cast<Object>(out);
    });
  }
  template <class M, class C>
  SettingsAssetType& Field(const std::string& name, M C::*member) {
    fields_->Add(name, member);
    return *this;
  }

 private:
  std::shared_ptr<JsonFieldTable<T>> fields_;
};

}  // namespace engine
