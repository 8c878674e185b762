# The browser build: included by the top CMakeLists.txt when the toolchain is Emscripten (preset
# "web"; scripts/web.sh fetches what it needs first). It supplies what the desktop gets from
# pkg-config: Bullet (compiled here from Debian's source package, once per build tree), the
# header-only libraries from the host, and the page's link options.

set(STILLBLADE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH
    "Folder holding Bullet's unpacked Debian source package (scripts/install-deps.sh web fills it)")
set(STILLBLADE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH
    "Where the page goes: index.html, stillblade.js, stillblade.wasm, stillblade.data")

file(GLOB _bullet_dirs LIST_DIRECTORIES true "${STILLBLADE_WEB_DEPS}/bullet-*")
set(STILLBLADE_BULLET_SOURCE "" CACHE PATH "Bullet's source tree (default: the one under STILLBLADE_WEB_DEPS)")
set(_bullet "${STILLBLADE_BULLET_SOURCE}")
if(NOT _bullet)
  foreach(d IN LISTS _bullet_dirs)
    if(IS_DIRECTORY "${d}/src/BulletDynamics")
      set(_bullet "${d}")
    endif()
  endforeach()
endif()
if(NOT _bullet OR NOT IS_DIRECTORY "${_bullet}/src/BulletDynamics")
  message(FATAL_ERROR "the web build needs Bullet's sources in ${STILLBLADE_WEB_DEPS}/bullet-*/ "
                      "(run scripts/install-deps.sh web, or scripts/web.sh, which does)")
endif()
message(STATUS "Bullet for wasm from ${_bullet}")

# The three libraries the game uses, in single precision like Debian's libbullet-dev. Built as a
# library of this tree, so the objects stay in the build folder and only a new tree rebuilds them.
file(GLOB_RECURSE _bullet_sources CONFIGURE_DEPENDS
  "${_bullet}/src/LinearMath/*.cpp" "${_bullet}/src/BulletCollision/*.cpp" "${_bullet}/src/BulletDynamics/*.cpp")
add_library(stillblade_bullet STATIC ${_bullet_sources})
target_include_directories(stillblade_bullet SYSTEM PUBLIC "${_bullet}/src")
target_compile_options(stillblade_bullet PRIVATE -w)
# The game includes Bullet's headers by their names inside src/ (<btBulletDynamicsCommon.h>), as
# pkg-config's -I/usr/include/bullet gives them on the desktop.

# GLM, nlohmann-json and stb are header-only. Their host folders are linked into one folder of
# the build tree, so the wasm compiler sees them without the host's whole /usr/include (whose
# C library headers are not Emscripten's).
set(_host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_host_include}")
foreach(lib glm nlohmann stb)
  if(NOT IS_DIRECTORY "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/install-deps.sh (the default group)")
  endif()
  if(NOT EXISTS "${_host_include}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${_host_include}/${lib}" SYMBOLIC)
  endif()
endforeach()

# Component types register themselves from static initialisers, so the game links its library
# whole; CMake knows no whole-archive flags for Emscripten, whose wasm-ld takes the usual ones.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wno-deprecated-experimental-coroutine STILLBLADE_HAS_NO_EXPERIMENTAL_COROUTINE_WARNING)

# Everything the library needs from this toolchain. The compat folder comes first: its headers
# stand in for what Emscripten 3.1.6's libc++ and GL headers lack (see each file).
function(stillblade_web_library target)
  target_include_directories(${target} BEFORE PUBLIC "${CMAKE_SOURCE_DIR}/src/platform/web/compat")
  target_include_directories(${target} SYSTEM PUBLIC "${_host_include}")
  target_link_libraries(${target} PUBLIC stillblade_bullet)
  # The assets are packed into stillblade.data and mounted at /assets.
  target_compile_definitions(${target} PUBLIC STILLBLADE_ASSETS_DIR="/assets")
  # The loaders report broken data by exception (LoadError); Emscripten leaves them off unless asked.
  target_compile_options(${target} PUBLIC -fexceptions)
  if(STILLBLADE_HAS_NO_EXPERIMENTAL_COROUTINE_WARNING)
    target_compile_options(${target} PUBLIC -Wno-deprecated-experimental-coroutine)
  endif()
endfunction()

# The page: stillblade.js + .wasm + .data (the assets), and index.html beside them.
function(stillblade_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME stillblade SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY "${STILLBLADE_WEB_OUT}")
  file(GLOB_RECURSE _assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  set(_pre "${CMAKE_SOURCE_DIR}/web/stillblade-pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_assets} ${_pre})
  target_link_options(${target} PRIVATE
    -fexceptions
    -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sEXIT_RUNTIME=0
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
    --pre-js "${_pre}"
    --preload-file "${CMAKE_SOURCE_DIR}/assets@/assets"
    --closure 0)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html" "${STILLBLADE_WEB_OUT}/index.html"
    VERBATIM)
endfunction()
