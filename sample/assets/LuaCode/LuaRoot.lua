-- The sample game's root script. The host calls main once, then the three
-- per-frame functions; each says so on its first call and every 100 frames.
local counts = { RenderingUpdate = 0, FixedUpdate = 0, LateUpdate = 0 }

local function tick(name)
  local n = counts[name] + 1
  counts[name] = n
  if n == 1 or n % 100 == 0 then
    print(string.format("LuaRoot: %s #%d", name, n))
  end
end

function main()
  print("LuaRoot: main (Android build: " .. tostring(LuaHelper.S_ENGINE_ANDROID) .. ")")
end

function RenderingUpdate() tick("RenderingUpdate") end
function FixedUpdate() tick("FixedUpdate") end
function LateUpdate() tick("LateUpdate") end
