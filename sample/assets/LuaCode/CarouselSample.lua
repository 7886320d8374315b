-- The carousel sample: a straight list over 20 data items that recycles six
-- instances, dragged by sample/input/carousel_drag.json (a slow swipe left, a
-- fling left, a swipe right past the start), and a ring of six skewed tiles
-- that turns by itself. Each list item shows its data index; the fills, the
-- stops and, every 10 frames, the angle and the instances' x are logged.
local CarouselSample = {}

local UIMgr = KXW.UIMgr
local list, ring, frames, turn = nil, nil, 0, 1

local function log(fmt, ...)
  print(string.format("CarouselSample: " .. fmt, ...))
end

function CarouselSample.Start()
  local panel = UIMgr.Load("CarouselPanel", "CarouselPanel")
  panel:SetActive(true)
  list = UIMgr.GetChildByPath(panel, "List"):GetComponent("EnchanceScollView")
  ring = UIMgr.GetChildByPath(panel, "Ring"):GetComponent("EnchanceScollView")
  list.onInitializeItem:Add(function(item, index)
    UIMgr.GetChildByPath(item, "Label"):GetComponent("engine.Text").text = tostring(index)
    log("frame %d: %s shows item %d", frames, item.Name, index)
  end)
  list.onStopMove:Add(function(index)
    log("frame %d: the list stops at item %d (angle %.2f)", frames, index, list.angle)
  end)
  list.onOutStart:Add(function(out)
    log("frame %d: %s the start", frames, out and "past" or "back inside")
  end)
end

function CarouselSample.Update()
  if not list then return end
  frames = frames + 1
  if frames % 10 == 0 then
    local xs = {}
    for i = 0, list.showNum - 1 do
      local x = list:GetSVItemObject(i).Transform:GetLocalPosition()
      xs[#xs + 1] = string.format("%.0f", x)
    end
    log("frame %d: angle %.2f, x %s", frames, list.angle, table.concat(xs, " "))
  end
  if frames % 60 == 0 then
    turn = turn % 6 + 1
    ring:tweenToIndex(turn, false)
    log("frame %d: the ring turns to tile %d", frames, turn)
  end
end

return CarouselSample
