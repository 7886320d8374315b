-- The controls sample: a panel with a toggle group, a drop-down, a slider and
-- an input field, driven by touches this script plays itself (each seen from
-- the next frame on) and by typing. Every event the controls raise is printed.
local ControlsSample = {}

local UIMgr = KXW.UIMgr
local Input = engine.Input
local toggles, dropdown, slider, field, camera = {}, nil, nil, nil, nil
local step = 0
local FINGER = 3

local function log(fmt, ...)
  print(string.format("ControlsSample: " .. fmt, ...))
end

-- The screen point at the centre of an object, moved by a fraction of its
-- width, through the camera its canvas is seen with.
local function centre(o, alongWidth)
  local x, y, w, h = o.Transform:GetRect()
  local wx, wy, wz = o.Transform:TransformPoint(x + w * (0.5 + (alongWidth or 0)), y + h * 0.5, 0)
  return engine.RectTransformUtility.WorldToScreenPoint(camera, wx, wy, wz)
end

local function touch(phase, o, alongWidth)
  local x, y = centre(o, alongWidth)
  if phase == "down" then Input.BeginTouch(FINGER, x, y)
  elseif phase == "move" then Input.MoveTouch(FINGER, x, y)
  else Input.EndTouch(FINGER, x, y) end
end

function ControlsSample.Start()
  local panel = UIMgr.Load("ControlsPanel", "ControlsPanel")
  panel:SetActive(true)
  camera = panel:GetComponent("engine.GraphicRaycaster").eventCamera
  for _, name in ipairs({ "Toggle A", "Toggle B", "Toggle C" }) do
    local t = UIMgr.GetChildByPath(panel, "Toggles/" .. name):GetComponent("engine.Toggle")
    t.onValueChanged:Add(function(on) log("%s %s", name, on and "on" or "off") end)
    toggles[#toggles + 1] = t
  end
  dropdown = UIMgr.GetChildByPath(panel, "Dropdown"):GetComponent("engine.Dropdown")
  dropdown.onValueChanged:Add(function(v)
    log("drop-down picked %d (%s), caption %s", v, dropdown:GetOptionText(v), dropdown.captionText.text)
  end)
  slider = UIMgr.GetChildByPath(panel, "Slider"):GetComponent("engine.Slider")
  slider.onValueChanged:Add(function(v) log("slider %d", v) end)
  field = UIMgr.GetChildByPath(panel, "InputField"):GetComponent("engine.InputField")
  -- Letters are typed in capitals; digits are refused (0 inserts nothing).
  field:SetValidator(function(_, _, c)
    if c >= 48 and c <= 57 then return 0 end
    if c >= 97 and c <= 122 then return c - 32 end
    return c
  end)
  field.onValueChanged:Add(function(s) log("input field reads \"%s\"", s) end)
  field.onEndEdit:Add(function(s) log("input field end-edit \"%s\"", s) end)
  log("%s on, drop-down shows %s, slider at %d", "Toggle A", dropdown.captionText.text, slider.value)
end

-- One action per frame; a touch goes down in one frame and up in a later one.
local script = {
  [2] = function() touch("down", toggles[2].SceneObject) end,
  [3] = function() touch("up", toggles[2].SceneObject) end,
  [5] = function() touch("down", toggles[3].SceneObject) end,
  [6] = function() touch("up", toggles[3].SceneObject) end,
  [8] = function() touch("down", dropdown.SceneObject) end,
  [9] = function() touch("up", dropdown.SceneObject) end,
  [11] = function()
    local items = dropdown:GetItems()
    log("drop-down open with %d rows: %s, %s, %s", #items, items[1].Name, items[2].Name, items[3].Name)
    touch("down", items[3])
  end,
  [12] = function() touch("up", dropdown:GetItems()[3]) end,
  [14] = function() touch("down", slider.SceneObject, -0.25) end,
  [15] = function() touch("move", slider.SceneObject, 0.1) end,
  [16] = function() touch("move", slider.SceneObject, 2) end,
  [17] = function() touch("up", slider.SceneObject, 2) end,
  [19] = function() touch("down", field.SceneObject) end,
  [20] = function() touch("up", field.SceneObject) end,
  [22] = function()
    log("input field focused: %s", tostring(field.isFocused))
    field:Type("ada lovelace 1815")
  end,
  [23] = function() field:PressEnter() end,
  [24] = function()
    local on = {}
    for i, t in ipairs(toggles) do if t.isOn then on[#on + 1] = i end end
    log("done: toggle %d on, drop-down %d, slider %d, input \"%s\"", on[1], dropdown.value, slider.value, field.text)
  end,
}

function ControlsSample.Update()
  if not field then return end
  step = step + 1
  if script[step] then script[step]() end
end

return ControlsSample
