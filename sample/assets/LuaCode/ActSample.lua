-- The act sample: the act set "sample_greet" plays on the actor sample's hero
-- (a walk, a sound at 0.5 s, a script line on the point "hit" at 1 s, then a
-- looping idle), and "SkillTestTimeline" walks a two-item skill timeline,
-- starting "sample_wave" for each item under a new cookie.
ActSample = {}

local M = nil

function ActSample.OnHit(from)
  print("ActSample: hit from " .. from)
end

function ActSample.OnWave(n)
  print("ActSample: wave " .. n)
end

function ActSample.Start()
  M = KXW.Act.ActMgr
  M.Init("Assets/Res/Combat/Data/ActFilter.asset")
  print("ActSample: act sets " .. table.concat(M.GetAllActSetDataName(), ", "))
  M.StartActSet("sample_greet", "greet", { source = "hero", hit = "1.0" })
  M.StartActSet("SkillTestTimeline", "skill", { AssetName = "Assets/Res/Combat/Data/sample_skill.asset" })
end

function ActSample.Update()
  if M then M.Update() end
end

return ActSample
