-- The UI sample: the UI root with its camera, the main panel with a button
-- that logs its clicks, a keyed label that follows a language switch after 60
-- frames, and UI actions on the button: a move out, a callback and a move
-- back, and a scale that grows in three passes; a rich text whose link
-- logs its name and id when tapped. The runner of the actions is
-- stepped here once per frame.
local UISample = {}

local UIMgr = KXW.UIMgr
local UIActionMgr = KXW.UIActionMgr
local label, button, steps = nil, nil, 0

function UISample.Start()
  UIMgr.Init("Assets/UI/uiroot.prefab", "Assets/UI")
  UIActionMgr.Init()
  local panel = UIMgr.Load("MainPanel", "MainPanel")
  panel:SetActive(true)
  button = UIMgr.GetChildByPath(panel, "Button")
  UIMgr.AddListener(button, "onClick", function(o, data)
    local x, y = data:GetPosition()
    print(string.format("LuaRoot: %s clicked at %d,%d in frame %d", o.Name, x, y, engine.Time.FrameCount))
  end)
  print("LuaRoot: UI root " .. UIMgr.UIRootName .. " shows " .. panel.Name)
  label = UIMgr.GetChildByPath(panel, "Label"):GetComponent("KXWText")
  print("LuaRoot: label reads " .. label.text)
  -- A rich text with a "[-11#Go]" link and an emoji from the panel's sprite asset.
  local rich = UIMgr.GetChildByPath(panel, "RichText"):GetComponent("KXWRichText")
  rich.OnHrefClick:Add(function(name, id) print(name .. " " .. id) end)
  print("LuaRoot: rich text reads " .. rich.text)

  local sequence = KXW.Sequence.New()
  sequence:AddAction(KXW.MoveTo.New(120, 0, 0.4))
  sequence:AddAction(KXW.CallFunc.New(function()
    print("LuaRoot: the button's sequence called back in frame " .. engine.Time.FrameCount)
  end))
  sequence:AddAction(KXW.MoveTo.New(0, 0, 0.4))
  UIActionMgr.RunAction(button, sequence)
  UIActionMgr.RunAction(button, KXW.Repeat.New(KXW.ScaleBy.New(0.1, 0.1, 0, 0.2), 3))
end

function UISample.Update()
  if not button then return end
  UIActionMgr.Update()
  steps = steps + 1
  -- The first step starts the first move; the next twelve (0.4 s at 30 frames a second) play it.
  if steps >= 4 and steps <= 13 and (steps - 1) % 3 == 0 then
    local x, y = button.Transform:GetAnchoredPosition()
    print(string.format("LuaRoot: button at %.0f,%.0f, %d%% of the first move", x, y, (steps - 1) * 100 // 12))
  end
  if steps == 40 then
    local sx = button.Transform:GetLocalScale()
    print(string.format("LuaRoot: button scale %.1f after three passes", sx))
  end
end

function UISample.LateUpdate(frame)
  -- After 60 frames the language switches (English and Chinese in turn); the keyed label follows.
  if frame == 60 and label then
    local L = KXW.Localization.LocalizationMgr
    L.LanguageID = L.LanguageID == 1 and 0 or 1
    print("LuaRoot: label reads " .. label.text .. " after the switch to " .. L.Language)
  end
end

return UISample
