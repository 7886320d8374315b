# The sample's server content: the package's assets with sample/server/assets
# laid over them, the package's root script kept as "PackageRoot.lua" for the
# server's root script to run, packed into OUT/cdn with its resource version in
# OUT/res_version.txt. The layout is the package's (sample/bundles.json) at the
# version of sample/server/bundles.json, with that file's bundles added; a
# delivery build ships nothing in the package.
#   cmake -D PACK=<kxw-pack> -D SAMPLE=<sample folder> -D OUT=<folder> -P PackServerContent.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/assets)
file(COPY ${SAMPLE}/assets/ DESTINATION ${OUT}/assets)
file(COPY_FILE ${SAMPLE}/assets/LuaCode/LuaRoot.lua ${OUT}/assets/LuaCode/PackageRoot.lua)
# Copied file by file: file(COPY) would skip an overlay file of the same time stamp.
file(GLOB_RECURSE overlay RELATIVE ${SAMPLE}/server/assets ${SAMPLE}/server/assets/*)
foreach(f ${overlay})
  get_filename_component(dir ${OUT}/assets/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SAMPLE}/server/assets/${f} ${OUT}/assets/${f})
endforeach()
file(READ ${SAMPLE}/bundles.json package)
file(READ ${SAMPLE}/server/bundles.json server)
string(JSON version GET "${server}" version)
set(bundles "[]")
set(count 0)
foreach(source package server)
  string(JSON n LENGTH "${${source}}" bundles)
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON bundle GET "${${source}}" bundles ${i})
      string(JSON bundle SET "${bundle}" inPack false)
      string(JSON bundles SET "${bundles}" ${count} "${bundle}")
      math(EXPR count "${count} + 1")
    endforeach()
  endif()
endforeach()
string(JSON layout SET "${package}" version "\"${version}\"")
string(JSON layout SET "${layout}" bundles "${bundles}")
file(WRITE ${OUT}/bundles.json "${layout}")
execute_process(COMMAND ${PACK} --assets ${OUT}/assets --layout ${OUT}/bundles.json --cdn ${OUT}/cdn
                OUTPUT_VARIABLE version ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kxw-pack failed on the server content: ${errors}${version}")
endif()
string(STRIP "${version}" version)
file(WRITE ${OUT}/res_version.txt "${version}\n")
