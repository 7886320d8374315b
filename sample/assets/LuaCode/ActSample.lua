-- The act sample: the act set "sample_greet" plays on the actor sample's hero
-- (a walk, a sound at 0.5 s, a script line on the point "hit" at 1 s, then a
-- looping idle); "SkillTestTimeline" walks a two-item skill timeline,
-- starting "sample_wave" for each item under a new cookie; and, once the
-- tracks are registered, "sample_shoot" flashes at the hero and flies a bolt
-- on the arc track to a second actor (the runner's --act-trace shows the
-- effect objects by name, the bolt's way and their removal).
-- Once those are over, the act preview scene comes in beside the others: its
-- harness steps the act system from then on, "sample_chain" hops a bolt from
-- actor A to B and back under a lightning line, "sample_turn" turns B to A
-- and back, the skill timeline plays again under a "SkillTest_" cookie, and a
-- marker moves by LocationMgr.Move, its handler saying when it arrives.
ActSample = {}

local kModel = "Assets/Res/Combat/Model/sample_hero.prefab"
local kPreviewFrame = 90
local M = nil
local frames = 0
-- nil before the preview, then "loaded", "playing" and "done".
local preview = nil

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

local function fmt(x, y, z) return string.format("(%.2f, %.2f, %.2f)", x, y, z) end

local function playPreview()
  local Test = KXW.Act.Test.BattleTestManager
  Test.PlayActSet("sample_chain", { source = "A", target = "B" })
  Test.PlayActSet("sample_turn", { source = "B", target = "A" })
  Test.PlayTimeline("Assets/Res/Combat/Data/sample_skill.asset")
  local marker = engine.SceneObject.Find("PreviewMarker").Transform
  LocationMgr.Move(marker, 3006, 0, -4, 1, function()
    print("ActSample: the marker arrived at " .. fmt(marker:GetPosition()))
  end)
end

function ActSample.Update()
  if not M then return end
  frames = frames + 1
  if not preview then
    M.Update()
    if frames == kPreviewFrame then
      KXW.GameSceneMgr.LoadAdditiveSceneSync("ActPreview", "Assets/Scenes/ActPreview.scene")
      preview = "loaded"
    end
  elseif preview == "loaded" then
    -- The troop controller makes its actors when it starts.
    if KXW.Act.ActorMgr.GetActor("A") then
      playPreview()
      preview = "playing"
    end
  elseif preview == "playing" then
    local lightning = engine.SceneObject.FindWithTag("Lightning")
    local chain = lightning and lightning:GetComponent("KXW.Utils.LightningChain")
    if chain and chain.PointCount > 0 then
      print("ActSample: the lightning chain draws " .. chain.PointCount .. " points")
      preview = "done"
    end
  end
end

return ActSample
