#pragma once
// A named list of render commands that a camera runs at one of its stages,
// or that runs at once (Graphics::ExecuteCommandBuffer). Headless the
// commands are kept for tests to read back, temporaries come from the
// render-texture pool, and every blit that runs is recorded (Graphics::Blits).
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// The stages of a camera's rendering that command buffers attach to, in the order they run.
enum class CameraEvent { BeforeForwardOpaque = 0, AfterForwardOpaque = 1, BeforeImageEffects = 2, AfterEverything = 3 };

// A blit source or destination: a render texture, the camera's own target,
// the target active when the command runs (the finished frame, when nothing
// else is active), or a temporary of the running buffer by its property id.
struct RenderTargetIdentifier {
  std::shared_ptr<RenderTexture> texture;
  bool cameraTarget = false;
  int temporaryId = 0;  // 0: none
  bool currentActive = false;

  static RenderTargetIdentifier CameraTarget() { return {nullptr, true}; }
  static RenderTargetIdentifier CurrentActive() {
    RenderTargetIdentifier r;
    r.currentActive = true;
    return r;
  }
  static RenderTargetIdentifier Temporary(int propertyId) {
    RenderTargetIdentifier r;
    r.temporaryId = propertyId;
    return r;
  }
  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(std::shared_ptr<RenderTexture> t, bool camera = false)
      : texture(std::move(t)), cameraTarget(camera) {}
};

class CommandBuffer {
 public:
  struct BlitCommand {
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    std::shared_ptr<Material> material;
    int pass = -1;
  };
  enum class Kind { GetTemporary, ReleaseTemporary, Blit };
  struct Command {
    Kind kind;
    int propertyId = 0;
    int width = 0, height = 0, depth = 0;  // -1 width or height: the screen's
    FilterMode filter = FilterMode::Point;
    RenderTextureFormat format = RenderTextureFormat::Default;
    size_t blit = 0;  // index in Blits()
  };

  std::string name;

  // A temporary render texture under the property id while the buffer runs;
  // -1 for a size takes the screen's. Released by ReleaseTemporaryRT or when
  // the camera (or the execution) is done.
  void GetTemporaryRT(int propertyId, int width, int height, int depth = 0, FilterMode filter = FilterMode::Point,
                      RenderTextureFormat format = RenderTextureFormat::Default);
  void ReleaseTemporaryRT(int propertyId);
  void AddBlit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
               std::shared_ptr<Material> material = nullptr, int pass = -1);
  void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
            std::shared_ptr<Material> material = nullptr, int pass = -1) {
    AddBlit(std::move(source), std::move(destination), std::move(material), pass);
  }
  const std::vector<BlitCommand>& Blits() const { return blits_; }
  const std::vector<Command>& Commands() const { return commands_; }
  void Clear();
  // Frees what it holds; the buffer stays usable.
  void Release() { Clear(); }

 private:
  std::vector<BlitCommand> blits_;
  std::vector<Command> commands_;
};

}  // namespace engine
