#pragma once
// Baked bone animation: the component writes the clip's frame range, its
// offset and the speed into the property blocks of every renderer under it,
// and the shader plays the frames. "now" is the time since the scene loaded.
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace KXW {

class BakeAnim : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.BakeAnim";

  struct AnimData {
    std::string name;
    int index = 0;   // the clip's first frame in the baked data
    int length = 0;  // its number of frames
  };
  struct BoneData {
    engine::Ref<engine::Transform> bone;
    engine::Vector3 position;
    engine::Quaternion quaternion;
    engine::Vector3 scale;
  };
  struct BoneFrame {
    std::vector<BoneData> bones;
  };
  struct Anim {
    std::vector<AnimData> datas;
    std::vector<BoneFrame> frames;
  };

  int length = 0;
  Anim anim;
  float speed = 30.0f;
  std::optional<AnimData> animData;
  int frameCurrent = 0;
  int frameBegin = 0;
  int frameOffset = 0;
  int frameCount = 0;

  void Awake() override { PlayAnim("cast_hit"); }
  void Start() override {}
  void Update() override {}

  // The first clip of that name; nothing when there is none.
  void PlayAnim(const std::string& animName);
  // Null and empty clips are logged and play nothing.
  void PlayFrame(const AnimData* data, int offFrame);
  void ChangeSpeed(float s);
  void UpdateBoneFrame() {}

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BakeAnim>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};

void RegisterBakeAnimTypes();

}  // namespace KXW
