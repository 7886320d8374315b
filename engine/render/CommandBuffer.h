#pragma once
// A named list of recorded render commands that a camera runs at one of its
// stages. Headless, only the blits are kept, for tests to read back.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// The stages of a camera's rendering that command buffers attach to.
enum class CameraEvent { BeforeForwardOpaque, AfterForwardOpaque, BeforeImageEffects, AfterEverything };

// A blit source or destination: a render texture, or the camera's own target.
struct RenderTargetIdentifier {
  std::shared_ptr<RenderTexture> texture;
  bool cameraTarget = false;

  static RenderTargetIdentifier CameraTarget() { return {nullptr, true}; }
  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(std::shared_ptr<RenderTexture> t, bool camera = false)
      : texture(std::move(t)), cameraTarget(camera) {}
};

class CommandBuffer {
 public:
  struct Blit {
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    std::shared_ptr<Material> material;
    int pass = -1;
  };

  std::string name;

  void AddBlit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
               std::shared_ptr<Material> material = nullptr, int pass = -1) {
    blits_.push_back({std::move(source), std::move(destination), std::move(material), pass});
  }
  const std::vector<Blit>& Blits() const { return blits_; }
  void Clear() { blits_.clear(); }
  // Frees what it holds; the buffer stays usable.
  void Release() { blits_.clear(); }

 private:
  std::vector<Blit> blits_;
};

}  // namespace engine
