-- The root script of the server content (resources 1.0.1): it runs the
-- package's own root script, downloaded with it as "PackageRoot", and says
-- that the downloaded one ran.
require("PackageRoot")

local packageMain = main
function main()
  print("LuaRoot: the downloaded root script of resources 1.0.1 runs the package's main")
  packageMain()
end
