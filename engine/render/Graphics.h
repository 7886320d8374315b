#pragma once
// What rendering was asked to do, as records: the cameras' renders and the
// blits. A camera that clears to a solid colour fills its target texture
// with it; nothing else draws.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/scene/Ref.h"

namespace engine {

class Shader;

struct RenderRecord {
  int frame = 0;
  Ref<Camera> camera;
  std::string cameraName;
  std::shared_ptr<RenderTexture> target;  // null: the screen
  int cullingMask = -1;
  std::shared_ptr<Shader> replacementShader;
  std::string replacementTag;
  bool onRequest = false;  // Render() or RenderWithShader(), not the frame's pass
};

struct BlitRecord {
  int frame = 0;
  std::string buffer;  // the command buffer's name; empty for Graphics::Blit
  std::string camera;  // the camera that ran it; empty when none
  std::shared_ptr<RenderTexture> source;
  std::shared_ptr<Texture2D> sourceTexture;  // a plain texture's blit
  bool sourceIsCamera = false;
  std::shared_ptr<RenderTexture> destination;
  bool destinationIsCamera = false;  // the camera's target or the screen
  std::shared_ptr<Material> material;
  int pass = -1;
};

class Graphics {
 public:
  // A full-screen blit, recorded; null destination is the screen.
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                   std::shared_ptr<Material> material = nullptr, int pass = -1);
  static void Blit(const std::shared_ptr<Texture2D>& source, const std::shared_ptr<RenderTexture>& destination,
                   std::shared_ptr<Material> material = nullptr, int pass = -1);
  // Runs the buffer now, outside any camera; its temporaries are released after.
  static void ExecuteCommandBuffer(const CommandBuffer& buffer);
  // Runs a buffer for a camera; temporaries it did not release go into `held`.
  static void Run(const CommandBuffer& buffer, const Camera* camera,
                  std::vector<std::shared_ptr<RenderTexture>>& held);

  // The recent records (see CallRecord.h), oldest first.
  static const std::vector<RenderRecord>& Renders();
  static const std::vector<BlitRecord>& Blits();
  static void Record(RenderRecord r);
  static void ClearRecords();

  // The projection the device uses: OpenGL-like, the projection itself, to the
  // screen or into textures.
  static Matrix4x4 GPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);

  static void ResetForTests();
};

}  // namespace engine
