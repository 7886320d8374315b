-- The render quality tier: chosen at the first read from the stored choice or
-- the device (and stored from then on), and the resolution it renders at.
local QualitySample = {}

function QualitySample.Start()
  local q = KXW.GameQuality
  local tier = q.Quality
  local name = "?"
  for n, v in pairs(q.RenderQuality) do
    if v == tier then name = n end
  end
  print(string.format("QualitySample: tier %d (%s), this device's default %d, rendering %dx%d of %dx%d", tier, name,
    q.GetDefaultQuality(), q.ScreenWidth, q.ScreenHeight, q.RawScreenW, q.RawScreenH))
end

return QualitySample
