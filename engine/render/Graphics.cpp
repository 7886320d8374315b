/*
 * Keeps a record of rendering work so that tests can read it back, instead of drawing. A command
 * buffer only queues commands; running it resolves their targets, takes temporaries from the pool
 * and appends a record for a blit it meets. Direct blits and camera renders land in the same
 * static store, which lasts until it is cleared. Temporaries still alive at the end of a run pass
 * to the caller, who has to release them.
 */
#include "engine/render/Graphics.h"

#include <map>

#include "engine/anim/CallRecord.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct Records {
  std::vector<RenderRecord> renders;
  std::vector<BlitRecord> blits;
};

// Built on first use, so it does not depend on the order in which static objects in other files
// are initialised.
Records& R() {
  static Records r;
  return r;
}

}  // namespace

void CommandBuffer::GetTemporaryRT(int propertyId, int width, int height, int depth, FilterMode filter,
                                   RenderTextureFormat format) {
  Command c{Kind::GetTemporary};
  c.propertyId = propertyId;
  c.width = width;
  c.height = height;
  c.depth = depth;
  c.filter = filter;
  c.format = format;
  commands_.push_back(c);
}

void CommandBuffer::ReleaseTemporaryRT(int propertyId) {
  Command c{Kind::ReleaseTemporary};
  c.propertyId = propertyId;
  commands_.push_back(c);
}

void CommandBuffer::AddBlit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
                            std::shared_ptr<Material> material, int pass) {
  Command c{Kind::Blit};
  // The index is taken before the push, so it names the entry about to be added: 0 for the first
  // blit, 1 for the second.
  c.blit = blits_.size();
  blits_.push_back({std::move(source), std::move(destination), std::move(material), pass});
  commands_.push_back(c);
}

// Both lists go together, because a blit command holds an index into the other list.
void CommandBuffer::Clear() {
  blits_.clear();
  commands_.clear();
}

namespace {

void RecordDirectBlit(BlitRecord b, const std::shared_ptr<RenderTexture>& destination,
                      std::shared_ptr<Material> material, int pass) {
  b.frame = Time::FrameCount();
  b.destination = destination;
  // A null destination stands for the screen and is flagged as the camera's.
  b.destinationIsCamera = destination == nullptr;
  b.material = std::move(material);
  b.pass = pass;
  anim::RecordCall(R().blits, std::move(b));
}

}  // namespace

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                    std::shared_ptr<Material> material, int pass) {
  BlitRecord b;
  b.source = source;
  RecordDirectBlit(std::move(b), destination, std::move(material), pass);
}

void Graphics::Blit(const std::shared_ptr<Texture2D>& source, const std::shared_ptr<RenderTexture>& destination,
                    std::shared_ptr<Material> material, int pass) {
  BlitRecord b;
  b.sourceTexture = source;
  RecordDirectBlit(std::move(b), destination, std::move(material), pass);
}

void Graphics::Run(const CommandBuffer& buffer, const Camera* camera,
                   std::vector<std::shared_ptr<RenderTexture>>& held) {
  // Property ids live for one run only, so a buffer cannot reach a temporary made by another.
  std::map<int, std::shared_ptr<RenderTexture>> temporaries;
  // Tries the camera target first, then the active target, a temporary and last the plain texture.
  // The flag tells null results apart: true with null is the screen, false with null is no texture
  // at all.
  auto resolve = [&](const RenderTargetIdentifier& id, bool& isCamera) -> std::shared_ptr<RenderTexture> {
    isCamera = id.cameraTarget;
    if (id.cameraTarget) return camera ? camera->ActiveTarget() : nullptr;
    if (id.currentActive) {
      isCamera = !RenderTexture::Active();  // the screen
      return RenderTexture::Active();
    }
    if (id.temporaryId != 0) {
      auto it = temporaries.find(id.temporaryId);
      if (it != temporaries.end()) return it->second;
      Log::Warning("command buffer " + buffer.name + ": no temporary " + std::to_string(id.temporaryId));
      return nullptr;
    }
    return id.texture;
  };
  for (const CommandBuffer::Command& c : buffer.Commands()) {
    switch (c.kind) {
      case CommandBuffer::Kind::GetTemporary: {
        // A negative size is looked up now and not when the command was queued, so -1 by 256 on an
        // 800 by 600 screen gives 800 by 256.
        const int w = c.width < 0 ? Screen::Width() : c.width;
        const int h = c.height < 0 ? Screen::Height() : c.height;
        auto t = RenderTexture::GetTemporary(w, h, c.depth, c.format);
        // When no texture can be had, an earlier temporary under the same id stays in use.
        if (!t) break;
        t->filterMode = c.filter;
        // Reusing an id returns the old texture to the pool; overwriting the entry alone would
        // lose track of it. The new one was taken first, while the old was still held.
        if (auto old = temporaries.find(c.propertyId); old != temporaries.end())
          RenderTexture::ReleaseTemporary(old->second);
        temporaries[c.propertyId] = std::move(t);
        break;
      }
      case CommandBuffer::Kind::ReleaseTemporary: {
        auto it = temporaries.find(c.propertyId);
        // Releasing an unknown id is ignored without a word, whereas a blit that names one logs a
        // warning.
        if (it == temporaries.end()) break;
        RenderTexture::ReleaseTemporary(it->second);
        temporaries.erase(it);
        break;
      }
      case CommandBuffer::Kind::Blit: {
        const CommandBuffer::BlitCommand& blit = buffer.Blits()[c.blit];
        BlitRecord b;
        b.frame = Time::FrameCount();
        b.buffer = buffer.name;
        b.camera = camera ? camera->Name() : std::string();
        b.source = resolve(blit.source, b.sourceIsCamera);
        b.destination = resolve(blit.destination, b.destinationIsCamera);
        b.material = blit.material;
        b.pass = blit.pass;
        anim::RecordCall(R().blits, std::move(b));
        break;
      }
    }
  }
  // Appended rather than released, so the caller decides how long they live and can gather those
  // of several runs in one list.
  for (auto& [id, t] : temporaries) held.push_back(std::move(t));
}

void Graphics::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  std::vector<std::shared_ptr<RenderTexture>> held;
  // Without a camera, a camera target resolves to null and is recorded as the screen.
  Run(buffer, nullptr, held);
  for (const auto& t : held) RenderTexture::ReleaseTemporary(t);
}

const std::vector<RenderRecord>& Graphics::Renders() { return R().renders; }
const std::vector<BlitRecord>& Graphics::Blits() { return R().blits; }
void Graphics::Record(RenderRecord r) { anim::RecordCall(R().renders, std::move(r)); }
// Renders and Blits return references into this store, so lists held by a caller turn empty here
// and references to their elements become invalid.
void Graphics::ClearRecords() { R() = Records(); }

Matrix4x4 Graphics::GPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
  (void)renderIntoTexture;
  return projection;
}

void Graphics::ResetForTests() { ClearRecords(); }

}  // namespace engine
