/*
 * Checks the temporary pool and the refusal of bad descriptions, then cameras, their command
 * buffers and global shader keywords. The pool tests follow textures through the in-use and idle
 * counts and compare pointers to tell reuse from a new texture. Refusals are checked by counting
 * logged errors, so the log is cleared just before the calls that are counted.
 */
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class RenderTextureTest : public testing::EngineTest {
 protected:
  // gtest builds a new fixture for each test, so this scene load is begun and finished before
  // every test body.
  RenderTextureTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(RenderTextureTest, TemporariesAreReusedByDescriptionAndReleasedOnce) {
  auto a = RenderTexture::GetTemporary(640, 360, 0, RenderTextureFormat::ARGB32);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Width(), 640);
  EXPECT_EQ(a->Height(), 360);
  EXPECT_EQ(a->Depth(), 0);
  EXPECT_EQ(a->Format(), RenderTextureFormat::ARGB32);
  EXPECT_FALSE(a->Name().empty());
  auto b = RenderTexture::GetTemporary(640, 360, 0, RenderTextureFormat::ARGB32);
  // Nothing is idle yet, so an equal description still has to give a second texture.
  EXPECT_NE(a, b);
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 2u);

  RenderTexture::ReleaseTemporary(a);
  EXPECT_EQ(RenderTexture::TemporariesIdle(), 1u);
  // Leaves a in the idle list, since depth 16 does not match 0, and puts a new texture in use. The
  // next request matches a in full and gets that same object back.
  EXPECT_NE(RenderTexture::GetTemporary(640, 360, 16, RenderTextureFormat::ARGB32), a);  // other depth
  EXPECT_EQ(RenderTexture::GetTemporary(640, 360, 0, RenderTextureFormat::ARGB32), a);

  RenderTexture::ReleaseTemporary(b);
  logged.clear();
  RenderTexture::ReleaseTemporary(b);  // twice
  RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(4, 4, 0));  // not from the pool
  EXPECT_EQ(CountLogged(LogType::Error), 2u);
  // Just b is idle: a went out again, and neither refused release added an entry. A second entry
  // for b would let two later callers share one texture.
  EXPECT_EQ(RenderTexture::TemporariesIdle(), 1u);
}

TEST_F(RenderTextureTest, DescriptionsThatCannotBeMadeAreRefusedBeforeAllocating) {
  // The cases are a zero width, a negative height, a width of 16385 (one above the limit) and a
  // depth of 8. Only the first names std::tuple, which fixes the element type for the braced ones
  // after it.
  for (auto [w, h, d] : {std::tuple{0, 10, 0}, {10, -1, 0}, {RenderTexture::kMaxSize + 1, 1, 0}, {8, 8, 8}}) {
    logged.clear();
    EXPECT_FALSE(RenderTexture::GetTemporary(w, h, d)) << w << "x" << h << " " << d;
    EXPECT_EQ(CountLogged(LogType::Error), 1u);
  }
  // GetTemporary returns before it touches the pool when a description is refused, so the four
  // attempts leave no entry behind.
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);
  // The constructor reports the same kind of bad size by throwing, where GetTemporary logs and
  // returns null.
  EXPECT_THROW(RenderTexture(0, 1, 0), ArgumentError);
}

TEST_F(RenderTextureTest, CamerasHoldTargetsClearSettingsAndCommandBuffersPerStage) {
  SceneObject* o = SceneObject::Create("cam");
  auto* cam = o->AddComponent<Camera>();
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::Skybox);
  EXPECT_FALSE(cam->targetTexture);
  auto buffer = std::make_shared<CommandBuffer>();
  buffer->name = "Background";
  auto rt = std::make_shared<RenderTexture>(8, 8, 0);
  buffer->AddBlit(rt, RenderTargetIdentifier::CameraTarget());
  cam->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, buffer);
  // The buffer was added for one event only, so the list of another event must stay empty.
  EXPECT_TRUE(cam->GetCommandBuffers(CameraEvent::AfterForwardOpaque).empty());
  ASSERT_EQ(cam->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).size(), 1u);
  const auto& blit = buffer->Blits().at(0);
  EXPECT_EQ(blit.source.texture, rt);
  EXPECT_TRUE(blit.destination.cameraTarget);
  cam->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);  // another stage: stays
  EXPECT_EQ(cam->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).size(), 1u);
  cam->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, buffer);
  EXPECT_TRUE(cam->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).empty());
}

TEST_F(RenderTextureTest, TheMainCameraIsTheFirstEnabledOneTaggedMain) {
  EXPECT_EQ(Camera::Main(), nullptr);
  SceneObject* plain = SceneObject::Create("plain");
  plain->AddComponent<Camera>();
  SceneObject* a = SceneObject::Create("a");
  auto* ca = a->AddComponent<Camera>();
  SceneObject* b = SceneObject::Create("b");
  auto* cb = b->AddComponent<Camera>();
  // Three enabled cameras exist by now, but none is tagged, and there is no fallback to an
  // untagged one.
  EXPECT_EQ(Camera::Main(), nullptr);
  a->SetTag(Camera::kMainCameraTag);
  b->SetTag(Camera::kMainCameraTag);
  EXPECT_EQ(Camera::Main(), ca);
  // Turns off the component alone; its object stays active and tagged, yet the choice passes to
  // cb.
  ca->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), cb);
  // Here the camera itself stays enabled and its object is switched off, which must rule it out as
  // well. The untagged camera is still there and is still not chosen.
  b->SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(RenderTextureTest, GlobalKeywordsSwitchOnAndOff) {
  EXPECT_FALSE(Shader::IsKeywordEnabled("MAP_ENABLE_SHADOW"));
  Shader::EnableKeyword("MAP_ENABLE_SHADOW");
  Shader::EnableKeyword("PCF_ON");
  EXPECT_TRUE(Shader::IsKeywordEnabled("MAP_ENABLE_SHADOW"));
  Shader::DisableKeyword("MAP_ENABLE_SHADOW");
  // Switching off a keyword that was never on must be harmless and leave PCF_ON as it was.
  Shader::DisableKeyword("NEVER_ON");
  EXPECT_FALSE(Shader::IsKeywordEnabled("MAP_ENABLE_SHADOW"));
  EXPECT_TRUE(Shader::IsKeywordEnabled("PCF_ON"));
}

}  // namespace
}  // namespace engine
