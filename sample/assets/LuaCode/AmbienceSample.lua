-- Map ambience over the sample map: NPC region tints whose level rises across
-- the map, drawn as tinted planes; the map root's weather controller blends to
-- night over 3 s from frame 30 (the night lights switch on after 1 s) and back
-- to day from frame 240, with "_NightColor1" and the ambient sky colour printed every
-- 15 frames. The cloud layer spawns clouds and shadows by itself while the
-- zoom lies in their ranges; `--map-trace` logs them and `--map-png` marks them.
local AmbienceSample = {}

local weather, frame = nil, 0

function AmbienceSample.Start()
  if not MapMgr.IsLoaded() then
    print("AmbienceSample: no map")
    return
  end
  local w, h = MapMgr.GetMapSize()
  local size = 200
  local columns, rows = math.ceil(w / size), math.ceil(h / size)
  local levels = {}
  for r = 0, rows - 1 do
    for c = 0, columns - 1 do levels[#levels + 1] = (r + c) % 6 end
  end
  KXW.Map.NPCRegionViewer.Create(levels, 5, size, size, 0.55, 0.9, 0.45, 1, 0.85, 0.15, 0.1, 1, false)
  print(string.format("AmbienceSample: %d x %d NPC regions of %d, visible %s", columns, rows, size,
    tostring(KXW.Map.NPCRegionViewer.visible)))
  local o = engine.SceneObject.Find("MapRoot/Weather")
  weather = o and o:GetComponent("WeatherController")
  if not weather then
    print("AmbienceSample: no weather controller")
    return
  end
  -- Night: a deep blue tint, a dim moonlight and dark ambient colours.
  local night = WeatherController.LightColorSetting.New()
  night:nightColor(0.35, 0.4, 0.7, 1)
  night:nightColorMapObject(0.5, 0.55, 0.8, 1)
  night:realTimeLightColor0(0.3, 0.35, 0.55, 1)
  night:skyColor(0.08, 0.1, 0.2, 1)
  night:equatorColor(0.06, 0.07, 0.12, 1)
  night:groundColor(0.03, 0.03, 0.05, 1)
  weather:SetNightColor(night)
end

function AmbienceSample.LateUpdate()
  if not weather then return end
  frame = frame + 1
  if frame == 30 then
    print("AmbienceSample: ChangeLightNow(2, 3, 1): " .. tostring(weather:ChangeLightNow(2, 3, 1)))
  elseif frame == 240 then
    print("AmbienceSample: back to day: " .. tostring(weather:ChangeLightNow(0, 2, 5)))
  end
  if frame % 15 == 0 then
    local r, g, b, a = engine.Shader.GetGlobalColor("_NightColor1")
    local sr, sg, sb = engine.RenderSettings.GetAmbientSkyColor()
    print(string.format("AmbienceSample: frame %d: _NightColor1 %.3f %.3f %.3f %.3f, ambient sky %.3f %.3f %.3f, lights on %s",
      frame, r, g, b, a, sr, sg, sb, tostring(WeatherController.mTurnOnLight)))
  end
end

return AmbienceSample
