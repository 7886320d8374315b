-- The act sample: the act set "sample_greet" plays on the actor sample's hero
-- (a walk, a sound at 0.5 s, a script line on the point "hit" at 1 s, then a
-- looping idle); "SkillTestTimeline" walks a two-item skill timeline,
-- starting "sample_wave" for each item under a new cookie; and, once the
-- tracks are registered, "sample_shoot" flashes at the hero and flies a bolt
-- on the arc track to a second actor (the runner's --act-trace shows the
-- effect objects by name, the bolt's way and their removal).
ActSample = {}

local kModel = "Assets/Res/Combat/Model/sample_hero.prefab"
local M = nil
local frames = 0

function ActSample.OnHit(from)
  print("ActSample: hit from " .. from)
end

function ActSample.OnWave(n)
  print("ActSample: wave " .. n)
end

function ActSample.Start()
  M = KXW.Act.ActMgr
  M.Init("Assets/Res/Combat/Data/ActFilter.asset")
  KXW.TrackMgr.Init("Assets/Res/Track/track_assets.asset")
  print("ActSample: act sets " .. table.concat(M.GetAllActSetDataName(), ", "))
  M.StartActSet("sample_greet", "greet", { source = "hero", hit = "1.0" })
  M.StartActSet("SkillTestTimeline", "skill", { AssetName = "Assets/Res/Combat/Data/sample_skill.asset" })
  local enemy = KXW.Act.ActorMgr.CreateActor("enemy", kModel, false)
  enemy:SetPosition(8, 0, 4)
  local arc = KXW.TrackMgr.GetTrack("Arc")
  local x, y, z = arc:Evaluate(0.5, 0, 0, 0, 8, 0, 4)
  print(string.format("ActSample: the arc's middle from the hero to the enemy is (%.2f, %.2f, %.2f)", x, y, z))
  M.StartActSet("sample_shoot", "shoot", { source = "hero", target = "enemy" })
end

function ActSample.Update()
  if M then M.Update() end
end

return ActSample
