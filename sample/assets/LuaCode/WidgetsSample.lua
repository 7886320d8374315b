-- The widgets sample: a panel raycast by the game's raycaster with a mask
-- layer, a grey image, a skewed image, an irregular button over a plain one,
-- a touch-ignoring overlay, a radar chart and an outlined text. Taps come
-- from sample/input/widget_taps.json; each one logs the object it reached.
local WidgetsSample = {}

local UIMgr = KXW.UIMgr
local panel, steps = nil, 0

local function log(fmt, ...)
  print(string.format("WidgetsSample: " .. fmt, ...))
end

function WidgetsSample.Start()
  panel = UIMgr.Load("WidgetsPanel", "WidgetsPanel")
  panel:SetActive(true)
  for _, name in ipairs({ "PlainButton", "RoundButton", "Beneath", "Overlay" }) do
    UIMgr.AddListener(UIMgr.GetChildByPath(panel, name), "onClick", function(o, data)
      local x, y = data:GetPosition()
      log("the tap at %d,%d reached %s", x, y, o.Name)
    end)
  end
  local grey = UIMgr.GetChildByPath(panel, "Grey"):GetComponent("KXW.UI.KXWImage")
  log("grey image: %s, drawn with %s", tostring(grey.Grey), grey.material.shaderName)
  local radar = UIMgr.GetChildByPath(panel, "Radar"):GetComponent("RadarChart")
  radar:SetValue(1, 0.8, 0.6, 0.9, 0.7)
end

function WidgetsSample.Update()
  if not panel then return end
  steps = steps + 1
  if steps == 2 then
    local mask = UIMgr.GetChildByPath(panel, "MaskLayer")
    local w, h = mask.Transform:GetSizeDelta()
    log("mask layer %dx%d, first of its siblings: %s, blocks clicks: %s", w, h,
      tostring(mask.Transform:GetSiblingIndex() == 0), tostring(mask:GetComponent("KXW.UI.KXWUIMaskLayer").BlockClick))
    local skew = UIMgr.GetChildByPath(panel, "Skew")
    local image = skew:GetComponent("UISkewImage")
    local x, y, w2, h2 = skew.Transform:GetRect()
    local corners = { { x, y, image:OffsetLeftButtom() }, { x, y + h2, image:OffsetLeftTop() },
      { x + w2, y + h2, image:OffsetRightTop() }, { x + w2, y, image:OffsetRightButtom() } }
    local parts = {}
    for _, c in ipairs(corners) do parts[#parts + 1] = string.format("(%d,%d)", c[1] + c[3], c[2] + c[4]) end
    log("skewed corners %s", table.concat(parts, " "))
    local radar = UIMgr.GetChildByPath(panel, "Radar"):GetComponent("RadarChart")
    log("radar chart of %d quads", radar.meshVertexCount // 4)
  end
end

return WidgetsSample
