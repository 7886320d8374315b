-- The map cut-scene sample: a scene object carrying the timeline manager
-- plays "intro" from the cut-scene folder. Its driver advances it at twice
-- the speed from the physics step; a trigger clip calls CutScene.OnTrigger
-- with "3" at 1 s, a sound clip posts its event at 2 s, and the manager
-- reports the completion, then the stop.
local CutSceneSample = {}

CutScene = {}
function CutScene.OnTrigger(parameter)
  print("CutSceneSample: trigger " .. parameter)
end

local mgr

function CutSceneSample.Start()
  KXW.GameSceneMgr.LoadAdditiveSceneSync("MapCutScene", "Assets/Scenes/MapCutScene.scene")
  mgr = engine.SceneObject.Find("TimelineMgr"):GetComponent("Timeline.TimelineMgr")
  local function report(what)
    return function(name)
      print(string.format("CutSceneSample: %s %s at %.2f s", what, name, engine.Time.GameTime))
    end
  end
  mgr.onTimelinePlay:Add(report("play"))
  mgr.onTimelinePause:Add(report("pause"))
  mgr.onTimelineStop:Add(report("stop"))
  mgr.onTimelineComplete:Add(report("complete"))
end

-- In the first frame, after the manager has started: its start-up scan takes
-- the cut-scenes it finds under itself and stops them.
function CutSceneSample.Update()
  if mgr then
    print("CutSceneSample: PlayByName intro -> " .. tostring(mgr:PlayByName("intro")))
    mgr = nil
  end
end

return CutSceneSample
