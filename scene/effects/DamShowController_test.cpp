/*
 * Checks the digit slots, size and colour that SetValue writes, the hold on the time scale from
 * frame to frame, and the mesh behind RectView. Damage builds a fully wired object and steps a
 * frame so that Start has run; Slots then reads back what the material holds. TakeMessages empties
 * dlog, so the damage test drains it before counting the errors it provokes.
 */
#include "scene/effects/DamShowController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/common/DCapture.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::SceneObject;

class PresentationTest : public engine::testing::EngineTest {
 protected:
  PresentationTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }

  DamShowController* Damage() {
    SceneObject* o = SceneObject::Create("dmg");
    // Inactive until the renderer has its material, so that Init finds it when Start runs.
    o->SetActive(false);
    o->AddComponent<engine::ParticleSystem>();
    auto* r = o->AddComponent<engine::ParticleSystemRenderer>();
    auto digits = std::make_shared<engine::Material>("digits", "v7/Digits");
    digits->SetFloat("_x_cnt", 4);
    digits->SetFloat("_y_cnt", 2);
    r->SetSharedMaterial(digits);
    auto* d = o->AddComponent<DamShowController>();
    o->SetActive(true);
    player.Step(0);
    return d;
  }
  // Goes from the highest slot down, which is reading order, and starts at _Len because a shorter
  // number leaves older digits in the slots above.
  static std::vector<float> Slots(const DamShowController* d) {
    std::vector<float> out;
    const int len = d->mParticleMt->GetInt("_Len");
    for (int k = len; k >= 1; --k) out.push_back(d->mParticleMt->GetFloat("_v" + std::to_string(k)));
    return out;
  }

  KXW::testing::DCapture dlog;
};

TEST_F(PresentationTest, DamageNumbers) {
  DamShowController* d = Damage();
  EXPECT_EQ(d->mXNumCnt, 4.0f);
  EXPECT_EQ(d->mYNumCnt, 2.0f);
  struct Case {
    float value;
    int len;
    std::vector<float> slots;  // from slot len down to slot 1
  } cases[] = {
      {0.5f, 3, {5, 0, 10}},
      {-123.2f, 3, {1, 2, 4}},
      {0.0f, 2, {0, 10}},
      {7.0f, 1, {7}},
  };
  // 0 counts as below 1 and so shows as 0 with the symbol, in two slots; 7 takes a single slot.
  for (const Case& c : cases) {
    d->SetValue(c.value, 1, 0.5f, 0, 2);
    EXPECT_EQ(d->mParticleMt->GetInt("_Len"), c.len) << c.value;
    EXPECT_EQ(Slots(d), c.slots) << c.value;
  }
  EXPECT_EQ(d->mParticleMt->GetColor("_Color"), engine::Color(1, 0.5f, 0, 1));
  const engine::ParticleSystem* ps = d->mParticle.Get();
  EXPECT_TRUE(ps->startSize3D);
  // Left by the last case, 7, whose one digit gives a width of 0.5.
  EXPECT_EQ(ps->startSizeXYZMultiplier, engine::Vector3(1.0f / 4 * 2, 2.0f / 2, 2));
  d->SetValue(12, 1, 1, 1, 1, 3, 5);
  EXPECT_EQ(ps->startSizeXYZMultiplier, engine::Vector3(2.0f / 4, 3.0f / 2, 5));

  // Values the digits cannot show change nothing.
  dlog.TakeMessages();
  for (float bad : {std::nanf(""), INFINITY, 3e9f}) {
    d->SetValue(bad, 0, 0, 1, 1);
    // 2 is the length of the 12 set before; 3e9 is finite but above the int maximum.
    EXPECT_EQ(d->mParticleMt->GetInt("_Len"), 2) << bad;
  }
  EXPECT_EQ(dlog.TakeMessages().size(), 3u);

  // Without a particle system: the material error on every call.
  auto* lone = SceneObject::Create("lone")->AddComponent<DamShowController>();
  // No frame has run, so SetValue itself calls Init, which returns for want of a particle system
  // and leaves the material null.
  lone->SetValue(5, 1, 1, 1, 1);
  lone->SetValue(6, 1, 1, 1, 1);
  EXPECT_EQ(dlog.TakeMessages(), (std::vector<std::string>{"DamShowController: material is null.",
                                                           "DamShowController: material is null."}));
}

TEST_F(PresentationTest, TheTimeScaleIsHeld) {
  // Set before the component starts, since Start samples the scale.
  engine::Time::SetTimeScale(0.5f);
  auto* keep = SceneObject::Create("slow")->AddComponent<ChangeTimeScale>();
  player.Step(0.1);
  EXPECT_EQ(keep->timeScale, 0.5f);
  keep->timeScale = 2;
  player.Step(0.1);
  EXPECT_EQ(engine::Time::TimeScale(), 2.0f);
  engine::Time::SetTimeScale(1);
  player.Step(0.1);
  EXPECT_EQ(engine::Time::TimeScale(), 2.0f) << "written elsewhere, it lasts until the next frame";
  // The scale is global to the engine, so it goes back to 1 for whatever runs next.
  engine::Time::SetTimeScale(1);
}

TEST_F(PresentationTest, RectViewDrawsAnOutline) {
  RectView view("rect");
  ASSERT_NE(view.sceneObject(), nullptr);
  EXPECT_EQ(view.sceneObject()->Name(), "rect");
  EXPECT_EQ(view.material()->ShaderName(), "Unlit/Color");
  view.DrawRect({1, 0, 2}, 3, 4);
  const engine::Mesh* m = view.GetMesh();
  EXPECT_EQ(m->vertices, (std::vector<engine::Vector3>{{1, 0, 2}, {4, 0, 2}, {1, 0, -2}, {4, 0, -2}}));
  EXPECT_EQ(m->GetIndices(0), (std::vector<int32_t>{0, 1, 1, 3, 3, 2, 2, 0}));
  EXPECT_EQ(m->GetTopology(0), engine::MeshTopology::Lines);
  view.DrawRect({0, 0, 0}, 1, 1);
  EXPECT_EQ(m->vertices.size(), 4u) << "each call replaces the rectangle";
  view.set_active(false);
  EXPECT_FALSE(view.active());
  auto other = std::make_shared<engine::Material>("red", "Unlit/Color");
  view.set_material(other);
  EXPECT_EQ(view.material(), other);
  // A separate reference, as Destroy clears the one inside the view and the object could not be
  // checked through it.
  engine::Ref<SceneObject> o(view.sceneObject());
  view.Destroy();
  player.Step(0);
  EXPECT_FALSE(o);
  view.DrawRect({0, 0, 0}, 1, 1);  // its mesh lives on; the object is gone
  EXPECT_FALSE(view.active());
}

}  // namespace
