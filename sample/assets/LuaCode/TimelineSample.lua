-- The timeline sample: a cut-scene whose timeline shows a logger object from
-- 1 s to 3 s; the logger says so while it is on stage, and the cut-scene
-- reports its end. Its timeline lives in the animation bundle, which the
-- animation sample has loaded by then.
local TimelineSample = {}

function TimelineSample.Start()
  KXW.GameSceneMgr.LoadAdditiveSceneSync("CutScene", "Assets/Scenes/CutScene.scene")
  local director = engine.SceneObject.Find("cut_scene"):GetComponent("engine.PlayableDirector")
  director.stopped:Add(function() print(string.format("TimelineSample: the cut-scene ended at %.2f s", engine.Time.GameTime)) end)
  print(string.format("TimelineSample: the cut-scene plays for %.1f s", director.duration))
end

return TimelineSample
