-- The audio sample: the manager reads the sound-bank catalogue, plays a 2D
-- event (its bank's dependency loads first) and a 3D event near the listener;
-- with a frame limit past 40 s of game time the heart-beat releases both banks.
local AudioSample = {}

function AudioSample.Start()
  local Wwise = KXW.SDKWwiseMgr
  Wwise.Init(true)
  print("AudioSample: banks of Play_explosion: " .. Wwise.GetBankByEventName("Play_explosion", ","))
  Wwise.PlayEvent("Play_battle_start", nil)
  local source = engine.SceneObject.New("ExplosionSource")
  source.Transform:SetPosition(10, 0, 0)
  Wwise.PlayEvent("Play_explosion", source)
end

return AudioSample
