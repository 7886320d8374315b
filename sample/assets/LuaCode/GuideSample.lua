-- The guide sample: a button tagged "guide_button" that scales on press and,
-- tapped, starts a tutorial mask whose hole shrinks over it
-- (sample/input/guide_taps.json then taps beside it, which misses and
-- restarts the hole, and on it, which passes the step and hides the mask); a strategy tree of rows 1, 2, 3, 4 built
-- frame by frame; a progress bar with a particle at its fill edge; a view-area
-- callback; and a label kept over an object of the map while the look-at moves.
local GuideSample = {}

local UIMgr = KXW.UIMgr
local guideStarted = false
local panel, mask, hole, button, tree, label, frames = nil, nil, nil, nil, nil, nil, 0
local lastRadius, lastScale, lastRows = nil, nil, 0
local house = nil

local function log(fmt, ...)
  print(string.format("GuideSample: " .. fmt, ...))
end

local function child(path)
  return UIMgr.GetChildByPath(panel, path)
end

function GuideSample.Start()
  panel = UIMgr.Load("GuidePanel", "GuidePanel")
  panel:SetActive(true)
  button = child("GuideButton")
  UIMgr.AddListener(button, "onClick", function()
    log("frame %d: GuideButton onClick", frames)
    if not guideStarted then GuideSample.StartGuide() end
  end)
  tree = child("Tree"):GetComponent("UIStrategyTree")
  tree:BuildTree({ 1, 2, 3, 4 }, function(node, row, col)
    log("frame %d: tree node row %d col %d", frames, row, col)
  end, { 5, 3, 7, 0 })
  local view = child("Element"):GetComponent("CheckUIInViewArea")
  view:SetOnVisibleCallback(function(visible, o)
    log("frame %d: %s %s the view area", frames, o.Name, visible and "entered" or "left")
  end)
  -- A house on the map, with a label over it.
  MapMgr.Init()
  house = engine.SceneObject.New("House")
  house.Transform:SetPosition(600, 0, 610)
  label = child("Label")
  label:GetComponent("UpdateUIPosByObject"):SetInfo(house, 2)
end

function GuideSample.StartGuide()
  guideStarted = true
  mask = child("Mask")
  mask:GetComponent("engine.Image").material = ResourceMgr.LoadMaterial("Assets/UI/guide_mask.mat")
  mask:SetActive(true)
  hole = mask:GetComponent("GuideMaskController")
  local pass = mask:GetComponent("PassPointEvent")
  pass.target = GuideTagMgr.GetTagComponent("guide_button")
  pass.missAction = function()
    log("frame %d: a miss: the hole restarts from %d", frames, hole.maxRadius)
  end
  pass.action = function()
    log("frame %d: the step passes", frames)
    hole:StopEffect()
    mask:SetActive(false)
  end
  hole:PlayEffect(0.13, 0.94, 0)
  log("frame %d: the guide starts over GuideButton", frames)
end

-- The map's look-at point; without a loaded map the map camera is placed
-- over it as the look-at would place it.
local function lookAt(x, z)
  local w = MapMgr.GetMapSize()
  if w ~= nil and w > 0 then
    MapMgr.SetLookAtPosition(x, z, 80)
  elseif MapMgr.MapCamera then
    MapMgr.MapCamera.Transform:SetPosition(MapMgr.CalculateCameraPositionFromLookAtPosition(x, z, 80))
  end
  log("frame %d: the map's look-at is %d, %d", frames, x, z)
end

function GuideSample.Update()
  if not panel then return end
  frames = frames + 1
  local rows = tree.Transform.ChildCount
  if rows ~= lastRows then
    lastRows = rows
    log("frame %d: the tree has %d rows and connectors", frames, rows)
  end
  if frames == 10 then
    local bar = child("Bar"):GetComponent("UIProgressBar")
    bar.To = 0.25
    local x = child("Bar/Spark").Transform:GetLocalPosition()
    log("frame %d: progress %.2f, particle x %.0f", frames, bar.To, x)
  end
  if frames == 30 then child("Element").Transform:SetLocalPosition(0, -300, 0) end
  if frames == 1 then lookAt(580, 600) end
  if frames == 40 or frames == 60 then
    local x, y = label.Transform:GetLocalPosition()
    local lx, _, lz = MapMgr.GetLookAtPositionXYZ()
    log("frame %d: look-at %.0f, %.0f; label over the house at %.1f, %.1f", frames, lx, lz, x, y)
  end
  if frames == 50 then lookAt(620, 600) end
  if hole and mask.ActiveSelf then
    local r = hole.currRadius
    if r ~= lastRadius and (r >= 820 or r <= 260) then log("frame %d: hole radius %d", frames, r) end
    lastRadius = r
  end
  local s = button.Transform:GetLocalScale()
  if lastScale and math.abs(s - lastScale) > 1e-4 then log("frame %d: GuideButton scale %.3f", frames, s) end
  lastScale = s
end

return GuideSample
