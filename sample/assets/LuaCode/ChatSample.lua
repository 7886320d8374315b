-- The chat sample: an input field that grows with its text inside a scroll
-- view, on a panel that rises above the on-screen keyboard while the field
-- has focus; a ticker that scrolls three messages and hides; a grid that
-- spreads its cells over its width; and a short video. The script types two
-- lines (one with a listed word), ends the edit and plays the video.
local ChatSample = {}

local UIMgr = KXW.UIMgr
local panel, field, fieldRect, marquee, msg, video = nil, nil, nil, nil, nil, nil
local steps, shown, lastX, hidden = 0, nil, nil, false

local function log(fmt, ...)
  print(string.format("ChatSample: " .. fmt, ...))
end

local function height()
  local _, _, _, h = fieldRect:GetRect()
  return h
end

function ChatSample.Start()
  panel = UIMgr.Load("ChatPanel", "Widgets/ChatPanel")
  if not panel then return end
  panel:SetActive(true)
  local fieldObj = UIMgr.GetChildByPath(panel, "Chat/InputView/Field")
  field = fieldObj:GetComponent("KXW.UI.KXWinputField")
  fieldRect = fieldObj.Transform
  KXW.UI.ChatViewAdaptMobileKeyBoard.Create(UIMgr.GetChildByPath(panel, "Chat"), field)
  local marqueeObj = UIMgr.GetChildByPath(panel, "Ticker/Marquee")
  marquee = marqueeObj:GetComponent("UI.UIMarquee")
  msg = UIMgr.GetChildByPath(panel, "Ticker/Marquee/Msg")
  local messages = { "Welcome to the alliance", "The march leaves at dawn", "Gold mine under attack" }
  local next = 0
  marquee:InitMarquee(function()
    next = next + 1
    return messages[next]
  end)
  video = UIMgr.GetChildByPath(panel, "Video"):GetComponent("KXW.UI.KXWVideoPlayer")
  video:SetOnFinishListener(function() log("video finished at %.2f s", video:GetVideoTime()) end)
end

function ChatSample.Update()
  if not panel then return end
  steps = steps + 1
  if steps == 5 then
    field:Select()
    log("field height %.1f with no text", height())
    field:Type("first line")
    log("field height %.1f after line 1", height())
    field:PressEnter()
    field:Type("a bad second line")
    log("field height %.1f after line 2", height())
  elseif steps == 8 then
    field:DeactivateInputField()
    log("filtered text \"%s\", hasDirty %s", string.gsub(field.text, "\n", " / "), tostring(field.hasDirty))
    marquee:StartMarquee()
    video:Play("Video/chat.mp4")
  end
  if marquee and marquee._isScrolling then
    local x = msg.Transform:GetLocalPosition()
    local text = msg:GetComponent("engine.Text").text
    if text ~= shown then
      if shown then log("\"%s\" ended at x %.1f", shown, lastX) end
      shown = text
      log("\"%s\" starts at x %.1f", text, x)
    end
    lastX = x
  elseif shown and not hidden then
    hidden = true
    log("\"%s\" ended at x %.1f; the marquee hides (active %s)", shown, lastX, tostring(marquee.SceneObject.ActiveSelf))
  end
end

return ChatSample
