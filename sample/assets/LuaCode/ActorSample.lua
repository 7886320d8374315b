-- The actor sample: the actor "hero" walks through SetAnimation and says its
-- normalised time every ten frames; three pooled actors of the same model are
-- taken and returned, and the next registry update counts them.
local ActorSample = {}

local kModel = "Assets/Res/Combat/Model/sample_hero.prefab"
local M = nil
local hero, pooled, frames = nil, nil, 0

function ActorSample.Start()
  M = KXW.Act.ActorMgr
  M.Init()
  hero = M.CreateActor("hero", kModel, false)
  if not hero:HasState("walk") then
    print("ActorSample: the hero model did not load")
    return
  end
  hero:SetAnimation("walk", KXW.Act.SpeedControlType.SCT_CONSTANT, 0, 0.05)
  local taken = {}
  pooled = {}
  for i = 1, 3 do
    taken[i] = M.CreateActorUsePool(kModel, false)
    pooled[i] = taken[i].Name
  end
  for i = 1, 3 do M.DeleteActorToPool(taken[i], kModel, 200) end
end

function ActorSample.Update()
  if not M then return end
  M.Update()
  if not hero then return end
  frames = frames + 1
  if pooled then
    print("ActorSample: pooled " .. table.concat(pooled, ", ") .. "; ActorCount " .. M.ActorCount)
    pooled = nil
  end
  if frames % 10 == 0 and frames <= 60 then
    print(string.format("ActorSample: frame %d: walk %.2f", frames, hero:GetCurrentNormalizedTime()))
  end
end

return ActorSample
