# Every dependency comes from a Debian package installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8 libpcre2-16)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
if(KXW_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
# Loopback HTTP servers of tests, benchmarks and the sample backend; Debian
# builds cpp-httplib as a shared library.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(KXW_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
# libprotoc: the codec oracle of tests and benchmarks only.
find_library(PROTOC_LIBRARY protoc)
# Bullet, single precision; its config names its folders relative to the root.
find_package(Bullet CONFIG REQUIRED)
add_library(kxw_bullet INTERFACE)
target_include_directories(kxw_bullet SYSTEM INTERFACE ${BULLET_ROOT_DIR}/${BULLET_INCLUDE_DIR})
target_link_libraries(kxw_bullet INTERFACE BulletDynamics BulletCollision LinearMath)
# Recast/Detour: the navigation test's and benchmark's comparison point. Debian's
# librecast-dev has no CMake or pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(RECAST_LIBRARY Recast)
find_library(DETOUR_LIBRARY Detour)
if(RECAST_INCLUDE_DIR AND RECAST_LIBRARY AND DETOUR_LIBRARY)
  add_library(kxw_recast INTERFACE)
  target_include_directories(kxw_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(kxw_recast INTERFACE ${RECAST_LIBRARY} ${DETOUR_LIBRARY})
endif()
