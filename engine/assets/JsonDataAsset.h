#pragma once
// JSON data assets through the field codecs of described components:
//
//   JsonDataAssetType<KXW::TrackInfo>("track")
//       .Field("speed", &KXW::TrackInfo::speed)
//       .Field("height", &KXW::TrackInfo::height);   // an engine::Curve, say
//
// The payload is one JSON object of those fields; missing fields keep the
// type's defaults, unknown ones and values of the wrong kind fail the load.
#include <memory>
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

template <class T>
class JsonDataAssetType {
  static_assert(std::is_base_of_v<Object, T> && std::is_default_constructible_v<T>);

 public:
  explicit JsonDataAssetType(const std::string& typeName) : fields_(std::make_shared<std::vector<Entry>>()) {
    DataAssetKinds::Register(typeName, [typeName, fields = fields_](std::span<const uint8_t> bytes) {
      const prefab::Json j = detail::ParseDataAssetJson(bytes);
      auto out = std::make_shared<T>();
      const prefab::ReferenceMap none;
      for (const auto& [key, value] : j.items()) {
        const Entry* f = nullptr;
        for (const Entry& e : *fields)
          if (e.name == key) f = &e;
        if (!f) detail::UnknownDataAssetField(typeName, key);
        f->read(*out, value, none);
      }
      return std::static_pointer_cast<Object>(out);
    });
  }

  template <class M, class C>
  JsonDataAssetType& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    fields_->push_back({name, [member, name](T& t, const prefab::Json& j, const prefab::ReferenceMap& refs) {
                          try {
                            prefab::FieldCodec<M>::Read(j, t.*member, refs);
                          } catch (const std::exception& e) {
                            throw prefab::DescriptionError("field " + name + ": " + e.what());
                          }
                        }});
    return *this;
  }

 private:
  struct Entry {
    std::string name;
    std::function<void(T&, const prefab::Json&, const prefab::ReferenceMap&)> read;
  };
  std::shared_ptr<std::vector<Entry>> fields_;
};

}  // namespace engine
