-- The control widgets sample: a scroll view of 20 rows, a 4-page pager with
-- toggle dots, three tabs with pages, a drop-down that reports its rows and
-- a backdrop that blurs the frame behind it. Swipes and taps come from
-- sample/input/controls.json; the script focuses a row and shows and hides
-- the backdrop itself.
local ControlWidgetsSample = {}

local UIMgr = KXW.UIMgr
local panel, list, pager, backdrop, dropdown = nil, nil, nil, nil, nil
local tabPages, shownPage = {}, nil
local sceneCamera = nil
local steps = 0

local function log(fmt, ...)
  print(string.format("ControlWidgetsSample: " .. fmt, ...))
end

-- The perspective cameras on active objects, in the engine's order.
local function perspectiveCameras()
  local found = {}
  for _, c in ipairs(engine.Camera.allCameras) do
    if not c.orthographic then found[#found + 1] = c end
  end
  return found
end

function ControlWidgetsSample.Start()
  panel = UIMgr.Load("ControlsPanel", "Widgets/ControlsPanel")
  if not panel then return end
  panel:SetActive(true)
  list = UIMgr.GetChildByPath(panel, "List"):GetComponent("KXWScrollRect")
  pager = UIMgr.GetChildByPath(panel, "Pager"):GetComponent("KXWPageView")
  pager.OnPageChanged:Add(function(page) log("page view on page %d", page) end)
  for _, name in ipairs({ "TabArmy", "TabCity", "TabMail" }) do
    local tab = UIMgr.GetChildByPath(panel, "Tabs/" .. name):GetComponent("KXW.UI.KXWTab")
    tab:AddTabClickEvent(function(_, tag) log("tab clicked: %s", tag) end)
    tabPages[#tabPages + 1] = UIMgr.GetChildByPath(panel, "TabPages/Page" .. string.sub(name, 4))
  end
  dropdown = UIMgr.GetChildByPath(panel, "Dropdown"):GetComponent("KXW.UI.KXWDropdown")
  dropdown.onCreateItem:Add(function(item, index)
    log("drop-down row %d: %s", index, dropdown:GetOptionText(index))
  end)
  backdrop = UIMgr.GetChildByPath(panel, "Backdrop")
end

function ControlWidgetsSample.Update()
  if not panel then return end
  steps = steps + 1
  -- A tab's page shows a frame after its tab turns on.
  for _, page in ipairs(tabPages) do
    if page.ActiveSelf and page ~= shownPage then
      shownPage = page
      log("tab page shown: %s", page.Name)
    end
  end
  if steps == 20 then
    local row = UIMgr.GetChildByPath(panel, "List/Rows/Row15")
    log("row 15 in view: %s; focusing it", tostring(list:IsInScrollRect(row, true)))
    list:Focus(row, function()
      log("focus done: row 15 in view: %s, rows moved up %d", tostring(list:IsInScrollRect(row, true)),
        select(2, list.content:GetAnchoredPosition()))
    end)
  elseif steps == 150 then
    dropdown:Hide()
    sceneCamera = perspectiveCameras()[1]
    backdrop:SetActive(true)
  elseif steps == 152 then
    local texture = backdrop:GetComponent("engine.Image").material:GetRenderTexture("_MainTex")
    log("backdrop blurred into %d x %d", texture.width, texture.height)
    if sceneCamera then log("%s switched %s", sceneCamera.SceneObject.Name, sceneCamera.Enabled and "on" or "off") end
  elseif steps == 160 then
    backdrop:SetActive(false)
    if sceneCamera then log("%s switched %s", sceneCamera.SceneObject.Name, sceneCamera.Enabled and "on" or "off") end
  end
end

return ControlWidgetsSample
