#pragma once
// The outline effect of the post-processing stack: its settings, the renderer
// that draws it as one full-screen pass of "v7/post_process_stack/outline",
// and the helper that makes sure a volume's profile has it active.
#include <memory>

#include "engine/math/Color.h"
#include "engine/render/PostProcessing.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"

class Outline : public engine::EffectSettings<Outline> {
 public:
  static constexpr const char* kTypeName = "Outline";
  engine::ColorParameter EdgeColor{engine::Color::Black()};
  engine::FloatParameter SampleDistance{1.0f};
  engine::FloatParameter DepthSensitivity{0.01f};
  engine::FloatParameter NormalSensitivity{0.01f};
  engine::FloatParameter OutlineRangeEnd{1000.0f};
  engine::BoolParameter FastMode{false};
};

class OutLineRenderer : public engine::PostProcessEffectRenderer {
 public:
  static constexpr const char* kShaderName = "v7/post_process_stack/outline";
  void Render(engine::PostProcessRenderContext& context, const engine::PostProcessEffectSettings& settings) override;

 private:
  engine::PropertySheet* sheet_ = nullptr;  // made on first use
};

class OutlineParmHelper : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "OutlineParmHelper";
  engine::Color EdgeColor = engine::Color::Black();
  float sampleDistance = 1.0f;
  float depthSensitivity = 1.0f;
  float normalSensitivity = 0.0f;
  float outlineRangeEnd = 1000.0f;
  bool fastMode = false;

  // Adds configured outline settings to the volume's shared profile, or switches
  // on the ones it has, leaving their values.
  void SetParm();
  // At the end of the current frame.
  engine::Routine StartSetParm();

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<OutlineParmHelper>(); }

 protected:
  void OnEnable() override { SetParm(); }
};

// Registers the effect with the post-processing stack under "Outline".
void RegisterOutlineEffect();
