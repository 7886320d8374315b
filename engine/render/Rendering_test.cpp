/*
 * Exercises rendering without a display, through the records that cameras, command buffers and
 * blits leave in Graphics, along with textures, shaders, global shader values and quality levels.
 * A test sets up cameras with MakeCamera, renders by stepping the player one frame or by calling
 * Render, then reads back Graphics::Renders, Graphics::Blits or pixel values. The order of camera
 * callbacks is observed through RenderNote, which writes to the shared g_calls list. Several tests
 * build on state left by their earlier lines, so their steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// Filled by RenderNote during a render; global, so it outlasts a single test and the fixture has
// to empty it.
std::vector<std::string> g_calls;

// Sits on the same object as a camera and notes "pre <name>" and "post <name>" around its render,
// which shows both the order of cameras and whether one rendered at all.
struct RenderNote : Behaviour, CameraRenderReceiver {
  void OnPreRender() override { g_calls.push_back("pre " + GetSceneObject()->Name()); }
  void OnPostRender() override { g_calls.push_back("post " + GetSceneObject()->Name()); }
};

class RenderingTest : public testing::EngineTest {
 protected:
  RenderingTest() {
    g_calls.clear();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
  // The note is put on the camera's own object, so its entries in g_calls carry the camera's name.
  Camera* MakeCamera(const std::string& name, float depth) {
    SceneObject* o = SceneObject::Create(name);
    auto* c = o->AddComponent<Camera>();
    c->depth = depth;
    o->AddComponent<RenderNote>();
    return c;
  }
};

// Creation order differs from depth order on purpose: world, at -1, is made second but must render
// first, and the tie at depth 5 between ui and overlay falls to the one enabled first.
TEST_F(RenderingTest, TheRenderPhaseRunsCamerasByDepthThenEnableOrder) {
  Camera* ui = MakeCamera("ui", 5);
  Camera* world = MakeCamera("world", -1);
  Camera* overlay = MakeCamera("overlay", 5);
  Camera* off = MakeCamera("off", 0);
  off->SetEnabled(false);
  player.Step(0.1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pre world", "post world", "pre ui", "post ui", "pre overlay",
                                               "post overlay"}));
  // Four cameras exist, but the disabled one leaves neither a record nor a callback.
  ASSERT_EQ(Graphics::Renders().size(), 3u);
  const RenderRecord& r = Graphics::Renders()[0];
  EXPECT_EQ(r.cameraName, "world");
  EXPECT_EQ(r.camera.Get(), world);
  EXPECT_EQ(r.frame, 1);
  EXPECT_EQ(r.target, nullptr);
  // -1 has all bits set, so a camera's mask takes in every layer unless it is changed.
  EXPECT_EQ(r.cullingMask, -1);
  EXPECT_FALSE(r.onRequest);
  (void)ui;
  (void)overlay;

  // A disabled camera renders on request.
  g_calls.clear();
  off->Render();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pre off", "post off"}));
  EXPECT_TRUE(Graphics::Renders().back().onRequest);
}

TEST_F(RenderingTest, ReplacementShadersAreRecordedWithTheirTag) {
  Camera* cam = MakeCamera("shadow", 0);
  // Layer 10 alone, which is the 1024 expected in the record below.
  cam->cullingMask = 1 << 10;
  auto depthShader = Shader::Find("Unlit/Color");
  ASSERT_NE(depthShader, nullptr);
  cam->RenderWithShader(depthShader, "RenderType");
  EXPECT_EQ(Graphics::Renders().back().replacementShader, depthShader);
  EXPECT_EQ(Graphics::Renders().back().replacementTag, "RenderType");
  EXPECT_EQ(Graphics::Renders().back().cullingMask, 1024);
  // Stays set on the camera, so the frame's own render picks it up, as onRequest being false
  // shows, until ResetReplacementShader takes both shader and tag away.
  cam->SetReplacementShader(depthShader, "Shadow");
  player.Step(0.1);
  EXPECT_EQ(Graphics::Renders().back().replacementTag, "Shadow");
  EXPECT_FALSE(Graphics::Renders().back().onRequest);
  cam->ResetReplacementShader();
  cam->Render();
  EXPECT_EQ(Graphics::Renders().back().replacementShader, nullptr);
  EXPECT_EQ(Graphics::Renders().back().replacementTag, "");
}

// The buffer for the later stage is added first, so the order of the blits proves that the stage
// decides and not the order of adding. The capture buffer gives two blits and the outline buffer
// one.
TEST_F(RenderingTest, CommandBuffersRunAtTheirStageAndFreeTheirTemporaries) {
  Camera* cam = MakeCamera("main", 0);
  auto target = std::make_shared<RenderTexture>(64, 32, 24);
  cam->targetTexture = target;
  auto blur = std::make_shared<Material>("Blur", "Hidden/Blur");
  auto late = std::make_shared<CommandBuffer>();
  late->name = "outline";
  late->Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::CameraTarget(), blur, 2);
  auto early = std::make_shared<CommandBuffer>();
  early->name = "capture";
  const int tmp = Shader::PropertyToID("_CaptureTex");
  // No release is recorded for this temporary, so the end of the render has to hand it back, as
  // the counts after the render check.
  early->GetTemporaryRT(tmp, -1, -1, 0, FilterMode::Bilinear);
  early->Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::Temporary(tmp), blur, 0);
  early->Blit(RenderTargetIdentifier::Temporary(tmp), RenderTargetIdentifier::CameraTarget());
  cam->AddCommandBuffer(CameraEvent::AfterEverything, late);
  cam->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, early);
  cam->Render();
  const auto& blits = Graphics::Blits();
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].buffer, "capture");
  EXPECT_EQ(blits[0].camera, "main");
  // The camera target identifier resolves to the camera's targetTexture while that camera renders.
  EXPECT_EQ(blits[0].source, target);
  EXPECT_TRUE(blits[0].sourceIsCamera);
  ASSERT_NE(blits[0].destination, nullptr);
  EXPECT_EQ(blits[0].destination->Width(), Screen::Width());  // -1: the screen's size
  EXPECT_EQ(blits[0].destination->filterMode, FilterMode::Bilinear);
  EXPECT_EQ(blits[0].material, blur);
  EXPECT_EQ(blits[0].pass, 0);
  // The same temporary id must lead to the same texture in both blits, once written and once read.
  EXPECT_EQ(blits[1].source, blits[0].destination);
  EXPECT_EQ(blits[2].buffer, "outline");
  EXPECT_EQ(blits[2].pass, 2);
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);  // the unreleased temporary went back with the render
  // Returned temporaries are kept for reuse and not destroyed, so one is idle.
  EXPECT_EQ(RenderTexture::TemporariesIdle(), 1u);

  cam->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, early);
  // Recording continues on the same buffer, so the release becomes its fourth command after the
  // get and two blits. Running the buffer does not use its commands up, as the count below shows.
  early->ReleaseTemporaryRT(tmp);
  Graphics::ExecuteCommandBuffer(*early);  // at once, outside a camera
  EXPECT_EQ(Graphics::Blits().back().camera, "");
  EXPECT_EQ(Graphics::Blits().back().destination, nullptr);  // no camera target outside a camera
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);
  EXPECT_EQ(early->Commands().size(), 4u);
  early->Clear();
  EXPECT_TRUE(early->Commands().empty());

  // A null destination stands for the camera's output. The blit is issued directly, so its record
  // carries no buffer name.
  Graphics::Blit(target, nullptr, blur, 1);
  EXPECT_TRUE(Graphics::Blits().back().destinationIsCamera);
  EXPECT_EQ(Graphics::Blits().back().buffer, "");
}

TEST_F(RenderingTest, ASolidClearFillsTheTargetAndReadsBack) {
  Camera* cam = MakeCamera("rt", 0);
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(1, 0.5f, 0, 1);
  auto rt = std::make_shared<RenderTexture>(8, 8, 16, RenderTextureFormat::ARGB32);
  // Constructing a render texture does not create it yet; the first render into it does.
  EXPECT_FALSE(rt->IsCreated());
  cam->targetTexture = rt;
  cam->Render();
  EXPECT_TRUE(rt->IsCreated());
  EXPECT_EQ(Graphics::Renders().back().target, rt);

  // ReadPixels has no source argument and takes its pixels from the active render texture, so this
  // has to come first.
  RenderTexture::SetActive(rt);
  auto tex = std::make_shared<Texture2D>("read", 8, 8, TextureFormat::RGB24, false);
  tex->ReadPixels(Rect(0, 0, 8, 8), 0, 0);
  tex->Apply();
  // Green 0.5 is 127.5 of 255 and comes back as 128. RGB24 holds no alpha, so it reads as 255.
  EXPECT_EQ(tex->GetPixel32(3, 5), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(tex->UploadCount(), 1);

  // The separate colour buffer wins over the target texture.
  auto color = std::make_shared<RenderTexture>(4, 4, 0);
  cam->SetTargetBuffers(color, std::make_shared<RenderTexture>(4, 4, 24, RenderTextureFormat::Depth));
  cam->backgroundColor = Color(0, 0, 1, 1);
  cam->Render();
  EXPECT_EQ(color->GetPixel(1, 1), Color(0, 0, 1, 1));
  // The old target still has the first clear's orange, so the second render went only to the
  // separate buffer.
  EXPECT_EQ(rt->GetPixel(1, 1), Color(1, 0.5f, 0, 1));

  RenderTexture::SetActive(nullptr);
  // Without an active texture the read is logged as an error and does not throw.
  tex->ReadPixels(Rect(0, 0, 8, 8), 0, 0);
  EXPECT_TRUE(WasLogged(LogType::Error, "no render texture is active"));
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
}

TEST_F(RenderingTest, TexturesEncodeToPngAndTakeBlockWrites) {
  auto tex = std::make_shared<Texture2D>("png", 3, 2, TextureFormat::RGBA32);
  // Pixels are given row by row from the bottom: the first three are row 0, the next three row 1.
  tex->SetPixels32(0, 0, 3, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                {9, 9, 9, 9}, {10, 20, 30, 40}, {255, 255, 255, 0}});
  const std::vector<uint8_t> png = tex->EncodeToPNG();
  ASSERT_FALSE(png.empty());
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, so a decoded row is 3 * 4 =
  // 12 bytes.
  unsigned char* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // PNG rows run from the top: its first row is the texture's row 1.
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{9, 9, 9, 9, 10, 20, 30, 40}));
  // Byte 12 begins the second decoded row, which is the texture's row 0 with its red first pixel.
  EXPECT_EQ(std::vector<uint8_t>(px + 12, px + 16), (std::vector<uint8_t>{255, 0, 0, 255}));
  stbi_image_free(px);

  auto mask = std::make_shared<Texture2D>("_DenseFogMask", 4, 4, TextureFormat::Alpha8, false, true);
  // Alpha8 takes one byte per pixel, so 4 by 4 is 16 bytes.
  EXPECT_EQ(mask->Pixels().size(), 16u);
  EXPECT_TRUE(mask->Linear());
  EXPECT_EQ(mask->MipmapCount(), 1);
  // A 2 by 2 block at x = 1, y = 2: 10 and 20 land in row 2, 30 and 40 in row 3. With index y * 4
  // + x, the value 10 is at 9 and 40 at 14.
  mask->SetPixels32(1, 2, 2, 2, {{0, 0, 0, 10}, {0, 0, 0, 20}, {0, 0, 0, 30}, {0, 0, 0, 40}});
  EXPECT_EQ(mask->Pixels()[2 * 4 + 1], 10);
  EXPECT_EQ(mask->Pixels()[3 * 4 + 2], 40);
  EXPECT_EQ(mask->GetPixel32(2, 2).a, 20);
  // Columns 3 and 4 are asked for, but the last one is 3. The arguments are checked before the
  // first write, so a refused block leaves no partial change.
  EXPECT_THROW(mask->SetPixels32(3, 3, 2, 2, {{}, {}, {}, {}}), ArgumentError);  // outside
  EXPECT_THROW(mask->SetPixels32(0, 0, 2, 2, {{}}), ArgumentError);               // too few colours
  EXPECT_EQ(mask->Pixels()[3 * 4 + 2], 40);                                      // nothing written
  std::vector<uint8_t> raw(16, 7);
  mask->LoadRawTextureData(raw);
  EXPECT_EQ(mask->GetPixel32(0, 0).a, 7);
  // The second argument gives up the readable pixels, after which encoding has nothing to work
  // from and returns an empty result.
  mask->Apply(false, true);
  EXPECT_FALSE(mask->IsReadable());
  EXPECT_TRUE(mask->EncodeToPNG().empty());

  // The longer side sets the count: 64, 32, 16, 8, 4, 2 and 1 make seven levels.
  EXPECT_EQ(std::make_shared<Texture2D>("m", 64, 16, TextureFormat::RGBA32, true)->MipmapCount(), 7);
  auto rgb = std::make_shared<Texture2D>("rgb", 2, 2, TextureFormat::RGB24);
  rgb->SetPixel32(1, 1, {1, 2, 3, 4});
  EXPECT_EQ(rgb->GetPixel32(1, 1), (Color32{1, 2, 3, 255}));
}

TEST_F(RenderingTest, LoadImageTakesPngAndJpegAndRefusesOtherFiles) {
  auto source = std::make_shared<Texture2D>("source", 2, 1, TextureFormat::RGBA32);
  source->SetPixels32(0, 0, 2, 1, {{255, 0, 0, 255}, {0, 0, 255, 128}});
  auto tex = std::make_shared<Texture2D>("loaded", 4, 4);
  const std::vector<uint8_t> png = source->EncodeToPNG();
  // A chunk stating 1.3 GB before the end chunk, and a file cut short: refused before decoding.
  std::vector<uint8_t> claims(png.begin(), png.end() - 12);
  // Chunk lengths are big-endian, so these bytes claim 0x52000012 = 1,375,731,730 bytes of image
  // data, with none following.
  claims.insert(claims.end(), {0x52, 0, 0, 0x12, 'I', 'D', 'A', 'T'});
  claims.insert(claims.end(), png.end() - 12, png.end());
  EXPECT_FALSE(tex->LoadImage(claims));
  EXPECT_FALSE(tex->LoadImage(std::span(png).first(png.size() - 12)));
  // Both refusals left the texture at its original size; the valid file below then resizes it to 2
  // by 1.
  EXPECT_EQ(tex->Width(), 4);
  ASSERT_TRUE(tex->LoadImage(png));
  EXPECT_EQ(tex->Width(), 2);
  EXPECT_EQ(tex->Height(), 1);
  EXPECT_EQ(tex->GetPixel32(1, 0), (Color32{0, 0, 255, 128}));
  std::vector<uint8_t> jpeg;
  const std::vector<uint8_t> grey(8 * 8 * 3, 128);
  // The JPEG writer hands over its output in pieces, with the vector passed through as the context
  // pointer. The lambda captures nothing, so that it can convert to the plain function pointer the
  // writer takes.
  auto append = [](void* out, void* data, int n) {
    auto* bytes = static_cast<uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes, bytes + n);
  };
  ASSERT_NE(stbi_write_jpg_to_func(append, &jpeg, 8, 8, 3, grey.data(), 90), 0);
  ASSERT_TRUE(tex->LoadImage(jpeg));
  EXPECT_EQ(tex->Width(), 8);
  // Files of the decoder's other formats are refused and leave the texture as it was, among them a
  // 16-bit PNM whose header promises more than the file holds (the system decoder read past it).
  const std::string others[] = {"P626\n626\n6666", std::string("P6\n2 1\n255\n\1\2\3\4\5\6"), "BM\x3a\0\0\0", "GIF89a",
                                "\x89PN", ""};
  for (const std::string& file : others) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(tex->LoadImage(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
    // Still the size of the JPEG loaded above, checked after each refused file.
    EXPECT_EQ(tex->Width(), 8);
  }
}

TEST_F(RenderingTest, BadSizesAndFormatsFailBeforeAllocating) {
  EXPECT_EQ(Texture2D::Create("t", 0, 4), nullptr);
  // One past the limit, the smallest width that is too large.
  EXPECT_EQ(Texture2D::Create("t", 4, Texture2D::kMaxSize + 1), nullptr);
  EXPECT_EQ(Texture2D::Create("t", 4, 4, static_cast<TextureFormat>(2)), nullptr);
  // One error for each of the three refusals above; Create reports by logging and returning null.
  EXPECT_EQ(CountLogged(LogType::Error), 3u);
  // At one byte per pixel this is 6400 * 6400 = 40,960,000 bytes, so the size limit must not fall
  // below 6400.
  EXPECT_NE(Texture2D::Create("t", 6400, 6400, TextureFormat::Alpha8), nullptr);  // the fog mask's size
  // The constructor throws for a bad format, whereas Make and GetTemporary answer with null.
  EXPECT_THROW(RenderTexture(4, 4, 0, static_cast<RenderTextureFormat>(9)), ArgumentError);
  EXPECT_EQ(RenderTexture::Make(-1, 4, 0), nullptr);
  EXPECT_EQ(RenderTexture::GetTemporary(4, 4, 0, static_cast<RenderTextureFormat>(9)), nullptr);
  EXPECT_EQ(RenderTexture::GetTemporary(4, 4, 8), nullptr);
  // Refused requests must not leave an entry among the temporaries, in use or idle.
  EXPECT_EQ(RenderTexture::TemporariesInUse() + RenderTexture::TemporariesIdle(), 0u);
}

TEST_F(RenderingTest, TheMainCameraAndTheEnabledListFollowEnablingAndTags) {
  Camera* a = MakeCamera("a", 0);
  Camera* b = MakeCamera("b", 0);
  // Enabled cameras alone are not enough; Main goes by the object's tag.
  EXPECT_EQ(Camera::Main(), nullptr);
  b->GetSceneObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(), b);
  a->GetSceneObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{a, b}));
  b->SetEnabled(false);
  // b still has the tag but is disabled, so Main passes over it to a.
  EXPECT_EQ(Camera::Main(), a);
  EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{a});
  b->SetEnabled(true);
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{a, b}));  // re-enabled: last
  a->GetSceneObject()->SetTag("Untagged");
  EXPECT_EQ(Camera::Main(), b);
  // Deactivating the object takes its camera off the list just as disabling the camera does.
  a->GetSceneObject()->SetActive(false);
  EXPECT_EQ(Camera::AllCamerasCount(), 1);
}

TEST_F(RenderingTest, CopyFromTakesTheSettingsPlaceAndLayer) {
  Camera* from = MakeCamera("from", 3);
  from->orthographic = true;
  from->orthographicSize = 12;
  from->cullingMask = 5;
  from->clearFlags = CameraClearFlags::SolidColor;
  from->layerCullDistances[10] = 300;
  from->layerCullSpherical = true;
  from->depthTextureMode = static_cast<int>(DepthTextureMode::Depth);
  from->renderingPath = RenderingPath::Forward;
  from->allowHDR = false;
  from->targetDisplay = 1;
  from->GetTransform()->SetPosition({1, 2, 3});
  from->GetSceneObject()->SetLayer(10);
  Camera* to = MakeCamera("to", 0);
  // Besides the camera's own settings this also carries over the object's position and layer,
  // which the checks below read from the transform and the scene object.
  to->CopyFrom(*from);
  EXPECT_TRUE(to->orthographic);
  EXPECT_EQ(to->orthographicSize, 12);
  EXPECT_EQ(to->depth, 3);
  EXPECT_EQ(to->cullingMask, 5);
  EXPECT_EQ(to->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_EQ(to->layerCullDistances[10], 300);
  EXPECT_TRUE(to->layerCullSpherical);
  EXPECT_EQ(to->renderingPath, RenderingPath::Forward);
  EXPECT_FALSE(to->allowHDR);
  EXPECT_EQ(to->targetDisplay, 1);
  EXPECT_EQ(to->GetTransform()->Position(), Vector3(1, 2, 3));
  EXPECT_EQ(to->GetSceneObject()->Layer(), 10);
  // The GPU projection is the same matrix here, even when asked for rendering into a texture.
  EXPECT_EQ(Graphics::GPUProjectionMatrix(to->ProjectionMatrix(), true), to->ProjectionMatrix());
}

TEST_F(RenderingTest, ShadersByNameAndStableProperyIds) {
  EXPECT_NE(Shader::Find("Unlit/Transparent"), nullptr);
  EXPECT_EQ(Shader::Find("Unlit/Transparent"), Shader::Find("Unlit/Transparent"));
  EXPECT_EQ(Shader::Find("Unlit/Transparent")->Name(), "Unlit/Transparent");
  EXPECT_EQ(Shader::Find("Custom/Ground"), nullptr);
  // Lookup needs the whole name; sharing a beginning with a known shader is not enough.
  EXPECT_EQ(Shader::Find("Unlit/Transparent_Clip"), nullptr);

  const int id = Shader::PropertyToID("_MainTex");
  EXPECT_GT(id, 0);
  EXPECT_EQ(Shader::PropertyToID("_MainTex"), id);
  EXPECT_NE(Shader::PropertyToID("_Color"), id);
  EXPECT_EQ(Shader::IDToName(id), "_MainTex");
  // Resetting the globals must leave the name-to-id table alone, since ids may be kept by callers.
  Shader::ResetGlobalsForTests();
  EXPECT_EQ(Shader::PropertyToID("_MainTex"), id);  // stable for the process

  // Shader assets in a bundle join the look-up while they are loaded.
  Shader::RegisterAssetKind();
  BundleWriter w;
  const std::string json = R"({"name": "Custom/Ground", "maximumLOD": 300})";
  // The name in the JSON, not the asset path, is what Shader::Find matches. The path is stored in
  // mixed case and asked for in lower case below.
  w.Add("Assets/Shaders/Ground.shader",
        std::make_shared<OpaqueAsset>("", "shader", std::vector<uint8_t>(json.begin(), json.end())));
  auto bundle = AssetBundle::LoadFromMemory(w.ToBytes(), "shaders.ab");
  auto ground = bundle->LoadAsset<Shader>("assets/shaders/ground.shader");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->maximumLOD, 300);
  EXPECT_EQ(Shader::Find("Custom/Ground"), ground);
  bundle->Unload(true);
  // The test's own reference would keep the shader alive after the unload, so it is dropped before
  // the lookup is expected to fail.
  ground.reset();
  EXPECT_EQ(Shader::Find("Custom/Ground"), nullptr);

  // One that nothing has loaded yet is found in its bundle by its name, not by its path.
  BundleWriter w2;
  const std::string water = R"({"name": "Custom/Water"})";
  w2.Add("Assets/Shaders/Water.shader",
         std::make_shared<OpaqueAsset>("", "shader", std::vector<uint8_t>(water.begin(), water.end())));
  auto second = AssetBundle::LoadFromMemory(w2.ToBytes(), "water.ab");
  EXPECT_EQ(Shader::Find("Custom/Nothing"), nullptr);
  // Nothing has loaded this shader, so Find itself brings it in from the open bundle; the
  // LoadAsset below must then return the same object and not a second one.
  auto found = Shader::Find("Custom/Water");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, second->LoadAsset<Shader>("assets/shaders/water.shader"));
  EXPECT_EQ(Shader::Find("Unlit/Color")->Name(), "Unlit/Color");
  second->Unload(true);
  found.reset();
  EXPECT_EQ(Shader::Find("Custom/Water"), nullptr);
}

TEST_F(RenderingTest, GlobalsKeywordsAndQualityReadBack) {
  Shader::SetGlobalFloat("_Quality", 3);
  EXPECT_EQ(Shader::GetGlobalFloat(Shader::PropertyToID("_Quality")), 3.0f);
  // A value set as a float can be read as an integer, by name or by id.
  EXPECT_EQ(Shader::GetGlobalInt("_Quality"), 3);
  Shader::SetGlobalColor("_NightColor1", Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(Shader::GetGlobalColor("_NightColor1"), Color(0.1f, 0.2f, 0.3f, 1));
  // Colours and vectors read the same stored value, with r, g, b, a as x, y, z, w.
  EXPECT_EQ(Shader::GetGlobalVector("_NightColor1"), Vector4(0.1f, 0.2f, 0.3f, 1));
  Shader::SetGlobalVector("_Area", {1, 2, 3, 4});
  Shader::SetGlobalMatrix("_ShadowMatrix", Matrix4x4::Scale({2, 2, 2}));
  EXPECT_EQ(Shader::GetGlobalMatrix("_ShadowMatrix"), Matrix4x4::Scale({2, 2, 2}));
  auto fog = std::make_shared<Texture2D>("fog", 2, 2, TextureFormat::Alpha8);
  Shader::SetGlobalTexture("_DenseFogMask", fog);
  EXPECT_EQ(Shader::GetGlobalTexture("_DenseFogMask"), fog);
  Shader::SetGlobalFloatArray("_Weights", {0.5f, 0.25f});
  EXPECT_EQ(Shader::GetGlobalFloatArray("_Weights"), (std::vector<float>{0.5f, 0.25f}));
  Shader::SetGlobalVectorArray("_Points", {{1, 0, 0, 0}});
  EXPECT_EQ(Shader::GetGlobalVectorArray("_Points").size(), 1u);
  // A name that was not set reads as zero, and one holding another kind reads as that type's empty
  // value; neither is an error.
  EXPECT_EQ(Shader::GetGlobalFloat("_Missing"), 0.0f);
  EXPECT_EQ(Shader::GetGlobalTexture("_Area"), nullptr);  // another kind
  Shader::EnableKeyword("SHADOW_ON");
  EXPECT_TRUE(Shader::IsKeywordEnabled("SHADOW_ON"));
  Shader::DisableKeyword("SHADOW_ON");
  EXPECT_FALSE(Shader::IsKeywordEnabled("SHADOW_ON"));
  EXPECT_EQ(Shader::GlobalMaximumLOD(), Shader::kNoLOD);
  Shader::SetGlobalMaximumLOD(450);
  EXPECT_EQ(Shader::GlobalMaximumLOD(), 450);

  EXPECT_EQ(QualitySettings::Names().size(), 6u);
  // Six levels number 0 to 5, and the highest is the starting one.
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
  QualitySettings::SetQualityLevel(2, true);
  QualitySettings::SetQualityLevel(9, false);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);  // clamped
  // The change is recorded with the clamped level 5 and not the requested 9, together with the
  // flag passed for it.
  EXPECT_EQ(QualitySettings::Changes(), (std::vector<QualitySettings::LevelChange>{{2, true}, {5, false}}));
  QualitySettings::SetMasterTextureLimit(1);
  EXPECT_EQ(QualitySettings::MasterTextureLimit(), 1);
  // A negative limit is raised to 0.
  QualitySettings::SetMasterTextureLimit(-3);
  EXPECT_EQ(QualitySettings::MasterTextureLimit(), 0);
}

}  // namespace
}  // namespace engine
