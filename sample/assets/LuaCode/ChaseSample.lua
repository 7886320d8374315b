-- The chase sample, loaded beside the boot scene: the track of the chase
-- scene, an entry spline onto a loop cut into three road segments, and two cars on it.
local ChaseSample = {}

local function fmt(x, y, z) return string.format("(%.2f, %.2f, %.2f)", x, y, z) end

function ChaseSample.Start()
  KXW.GameSceneMgr.LoadAdditiveSceneSync("Chase", "Assets/Scenes/Chase.scene")
  local rider = engine.SceneObject.Find("moto_ai/rider")
  if rider then
    rider:GetComponent("engine.Animator").runtimeAnimatorController =
      ResourceMgr.LoadAnimatorController("Assets/Res/Anim/Rider.controller")
  end
  local loop = engine.SceneObject.Find("chase_path/main_loop"):GetComponent("HermiteSpline")
  print(string.format("ChaseSample: loop of %d control points, length %.2f m",
    loop:GetPointCount() - 1, loop:GetTotalCurveLengthToIndex(-1)))
  for i, s in ipairs(loop:GetPathSegment()) do
    print(string.format("ChaseSample: segment %d begin %.2f end %.2f width %.1f", i, s.begin, s["end"], s.width))
  end
  for _, alpha in ipairs({ 0, 0.25, 0.5, 0.75 }) do
    local x, y, z = loop:Interpolate(alpha)
    print(string.format("ChaseSample: alpha %.2f at %s", alpha, fmt(x, y, z)))
  end
  local alpha, x, y, z = loop:FindNearestPointXZ(2000, 5, 95)
  print(string.format("ChaseSample: nearest road point to %s is %s at alpha %.4f", fmt(2000, 5, 95), fmt(x, y, z), alpha))
end

local hero, ai, heroAudio, bike, aircraft
local steps = 0
local turning, lastStage, strikeContacts = false, 0, 0
local camera, camObj, heroObj, lead, follower, cargo, streamer
local streamerSeen = false
local streamerX, streamerZ
local dropped = {}

local modeNames = {}
for name, value in pairs(MulCameraPathFollow.OrientationModes) do
  if type(value) == "number" then modeNames[value] = name end
end

local function distance(a, b)
  local ax, ay, az = a.Transform:GetPosition()
  local bx, by, bz = b.Transform:GetPosition()
  return math.sqrt((ax - bx) ^ 2 + (ay - by) ^ 2 + (az - bz) ^ 2)
end

-- The camera rig, the walkers, the cargo and the streamer of the chase scene:
-- a piece of cargo drops at steps 100, 200 and 300.
local function dressing()
  if not camera then
    camera = engine.SceneObject.Find("camera_rig"):GetComponent("MulCameraPathFollow")
    camObj = engine.SceneObject.Find("PathCamera")
    heroObj = engine.SceneObject.Find("HERO_car")
    lead = engine.SceneObject.Find("move_agent"):GetComponent("MulHermiteWalker")
    follower = engine.SceneObject.Find("walker_follower"):GetComponent("MulHermiteWalker")
    cargo = engine.SceneObject.Find("ai_car"):GetComponent("CarDropController")
    streamer = engine.SceneObject.Find("streamer")
  end
  if steps == 100 or steps == 200 or steps == 300 then
    local index = cargo:GetCurIndex()
    local ok = cargo:Drop()
    print(string.format("ChaseSample: step %d drop %d %s", steps, index, ok and "thrown off ai_car" or "refused"))
    if ok then dropped[#dropped + 1] = { name = "drop_" .. index, index = index } end
  end
  if not streamerSeen then
    local x, y, z = streamer.Transform:GetPosition()
    if streamerX == nil then streamerX, streamerZ = x, z end
    for _, side in ipairs({ "piaodai_ani_left", "piaodai_ani4", "piaodai_ani_right" }) do
      local s = engine.SceneObject.Find("streamer/" .. side)
      if s and (x ~= streamerX or z ~= streamerZ) then
        streamerSeen = true
        print(string.format("ChaseSample: step %d HERO_car passed the streamer in lane %d: %s shown", steps,
          hero:GetCurrentLane(), side))
      end
    end
  end
  if steps % 50 == 0 then
    print(string.format("ChaseSample: step %d camera %.1f m from HERO_car, mode %s; walkers walked %.1f and %.1f, gap %.1f",
      steps, distance(camObj, heroObj), modeNames[camera._orientationMode] or tostring(camera._orientationMode),
      lead:GetAllMoveLength(), follower:GetAllMoveLength(), follower:GetAllMoveLength() - lead:GetAllMoveLength()))
    for _, d in ipairs(dropped) do
      local piece = engine.SceneObject.Find(d.name)
      if piece then
        local _, y = piece.Transform:GetPosition()
        print(string.format("ChaseSample: step %d drop %d falling at height %.2f", steps, d.index, y))
      elseif not d.gone then
        d.gone = true
        print(string.format("ChaseSample: step %d drop %d removed", steps, d.index))
      end
    end
  end
end

local function report(name, car)
  local x, y = car:GetPathPosition()
  return string.format("%s spline %d lane %d speed %.1f km/h path (%.2f, %.1f)", name, car.CurSplineIndex,
    car:GetCurrentLane(), math.abs(car.Speed), x, y)
end

-- The aircraft over the track turns round at step 60 and pokes HERO_car at
-- step 150 (warning 1 s, strike 0.5 s, miss 0.5 s).
local stageNames = { "warning", "dive", "strike", "climb", "shadowing", "glide back" }
local function flight()
  if steps == 60 then
    aircraft:TurnRound()
    turning = true
  end
  if turning and steps % 10 == 0 then
    local x = aircraft:GetPathPosition()
    print(string.format("ChaseSample: step %d aircraft turning round, offset %.2f, speed %.0f", steps, x, aircraft.Speed))
  end
  if turning and aircraft:TurnRoundIsOver() then
    turning = false
    local x = aircraft:GetPathPosition()
    print(string.format("ChaseSample: step %d aircraft turned round: offset %.2f, speed %.0f", steps, x, aircraft.Speed))
  end
  if steps == 150 then aircraft:Poke(engine.SceneObject.Find("HERO_car"), 1, 0.5, 0.5) end
  local stage, x, y, z = aircraft:GetWillPokePoint()
  if aircraft:PokeIsOver() then stage = 0 end
  if stage ~= lastStage then
    if lastStage == 3 then
      print(string.format("ChaseSample: step %d strike %s", steps, strikeContacts > 0 and "hit HERO_car" or "missed"))
    end
    if stage == 0 then
      print(string.format("ChaseSample: step %d attack over, flying on", steps))
    elseif stage <= 3 then
      print(string.format("ChaseSample: step %d attack stage %d (%s), strike point %s", steps, stage, stageNames[stage],
        fmt(x, y, z)))
    else
      print(string.format("ChaseSample: step %d attack stage %d (%s)", steps, stage, stageNames[stage]))
    end
    lastStage = stage
  end
end

-- The two cars of the chase scene: the hero car throttles, asks for the right
-- lane at step 150, takes nitro from 250 to 300 and brakes from 400; the
-- computer-driven car cruises in lane -1.
function ChaseSample.FixedUpdate()
  if not hero then
    local h = engine.SceneObject.Find("HERO_car")
    local a = engine.SceneObject.Find("ai_car")
    if not h or not a then return end
    hero = h:GetComponent("V07.CarController")
    heroAudio = h:GetComponent("V07.CarAudio")
    ai = a:GetComponent("V07.CarController")
    bike = engine.SceneObject.Find("moto_ai"):GetComponent("V07.motoController")
    aircraft = engine.SceneObject.Find("aircraft"):GetComponent("AircraftController")
    aircraft.delegateOnTriggerEnter:Add(function(c)
      if lastStage == 3 then strikeContacts = strikeContacts + 1 end
    end)
  end
  steps = steps + 1
  if steps < 400 then hero:Move(1, 0) else hero:Move(0, 1) end
  if steps == 150 then hero:RoateCar(V07.InputDirection.Right) end
  if steps == 250 then hero:OpenNos(true) end
  if steps == 300 then hero:OpenNos(false) end
  if steps % 25 == 0 then
    print(string.format("ChaseSample: step %d %s pitch %.2f; %s; %s", steps, report("HERO_car", hero),
      heroAudio and heroAudio.Pitch or 0, report("ai_car", ai), report("moto_ai", bike)))
  end
  dressing()
  flight()
end

return ChaseSample
