-- The animation sample: a hero model's controller plays idle, cross-fades
-- to its walk loop at frame 30, and says its state and normalised time every
-- ten frames.
local AnimationSample = {}

local hero, frames = nil, 0

function AnimationSample.Start()
  local controller = ResourceMgr.LoadAnimatorController("Assets/Res/Anim/Hero.controller")
  if not controller then
    print("AnimationSample: no hero controller")
    return
  end
  hero = engine.SceneObject.New("Hero"):AddComponent("engine.Animator")
  hero.runtimeAnimatorController = controller
  hero:Play("idle", 0, 0)
end

function AnimationSample.Update()
  if not hero then return end
  frames = frames + 1
  if frames == 30 then hero:CrossFade("walk", 0.25, 0, 0) end
  if frames % 10 == 0 and frames <= 90 then
    local info = hero:GetCurrentAnimatorStateInfo(0)
    local fade = hero:IsInTransition(0) and (" -> " .. hero:GetNextAnimatorStateInfo(0).name) or ""
    print(string.format("AnimationSample: frame %d: %s %.2f%s", frames, info.name, info.normalizedTime, fade))
  end
end

return AnimationSample
