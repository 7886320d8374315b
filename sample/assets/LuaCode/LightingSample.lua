-- The lighting sample: a night rig (a sun, the lighting updater, two lamps and
-- lit windows) blends from day to dusk over a second while night switches
-- the lamps on after their own random delays; the night colour that shaders
-- read is printed on the way, and the sun's self shadow publishes its map. A 2D soldier walks to the right and says which
-- frame it shows.
local LightingSample = {}

local rig, soldier, frames, lastFrame, shownFrames = nil, nil, 0, -1, 0

function LightingSample.Start()
  rig = ResourceMgr.LoadSceneObject("Assets/Res/Scene/NightRig.prefab")
  soldier = ResourceMgr.LoadSceneObject("Assets/Res/Scene/Soldier.prefab")
  if not rig or not soldier then
    print("LightingSample: no night rig or soldier")
    return
  end
  local mgr = KXW.Light.LightingMgr.GetInstance()
  -- day (ambient, sun colour, intensity) to dusk, over 1 s from its start
  mgr:UpdateLighting(0.2, 0.2, 0.3, 1, 1, 0.9, 0.8, 1, 0.5,
                     0.05, 0.05, 0.15, 1, 0.6, 0.4, 0.7, 1, 0.8, 1, 0)
  mgr:EnableNight(true)
end

local function lampsLit()
  local n = 0
  for _, name in ipairs({ "lamp_a", "lamp_b" }) do
    if rig.Transform:Find(name).SceneObject:GetComponent("engine.SpriteRenderer").Enabled then n = n + 1 end
  end
  return n
end

function LightingSample.Update()
  if not rig then return end
  frames = frames + 1
  if frames % 10 == 1 and frames <= 41 then
    local r, g, b, a = engine.Shader.GetGlobalColor("_NightColor")
    print(string.format("LightingSample: frame %d: _NightColor %.4f %.4f %.4f %.4f, lamps lit %d", frames, r, g, b, a, lampsLit()))
  end
  if frames == 2 then
    local map = engine.Shader.GetGlobalTexture("_shadowMap")
    print(string.format("LightingSample: SHADOW_ON %s, shadow map %s, _ShadowIntensity %.2f",
                        tostring(engine.Shader.IsKeywordEnabled("SHADOW_ON")), map and "published" or "missing",
                        engine.Shader.GetGlobalFloat("_ShadowIntensity")))
  end
  local unit = soldier:GetComponent("Unit2D.Unit2DAnimator")
  if unit.CurrentFrameIndex ~= lastFrame and shownFrames < 6 then
    lastFrame = unit.CurrentFrameIndex
    shownFrames = shownFrames + 1
    print(string.format("LightingSample: soldier %s frame %d", unit.CurrentAnimationKey, lastFrame))
  end
end

return LightingSample
