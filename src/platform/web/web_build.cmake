# SPDX-License-Identifier: Apache-2.0
# The game for the browser, configured with Debian's emcmake over the
# WebAssembly libraries scripts/web/build-libs made (PELLUMO_WEB_PREFIX) and
# the pictures, sounds, texts and font scripts/web/stage-assets laid out
# (PELLUMO_WEB_ASSETS). No tools, server, tests or packaging: those are the
# desktop build's.
set(PELLUMO_WEB_PREFIX "" CACHE PATH "The WebAssembly libraries (scripts/web/build-libs)")
set(PELLUMO_WEB_ASSETS "" CACHE PATH "The staged assets (scripts/web/stage-assets)")
if(NOT EXISTS "${PELLUMO_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "PELLUMO_WEB_PREFIX must name the folder scripts/web/build-libs filled")
endif()
if(NOT EXISTS "${PELLUMO_WEB_ASSETS}/MajiangTiles2D")
  message(FATAL_ERROR "PELLUMO_WEB_ASSETS must name the folder scripts/web/stage-assets filled")
endif()

set(PELLUMO_ASSETS_DIR ${CMAKE_BINARY_DIR}/assets)

function(pellumo_web_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${PELLUMO_WEB_PREFIX}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()
set(_inc ${PELLUMO_WEB_PREFIX}/include)
pellumo_web_library(SDL2::SDL2 libSDL2.a ${_inc}/SDL2)
pellumo_web_library(pellumo_web_freetype libfreetype.a ${_inc}/freetype2)
pellumo_web_library(SDL2_image::SDL2_image libSDL2_image.a ${_inc}/SDL2)
pellumo_web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a ${_inc}/SDL2)
pellumo_web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a ${_inc}/SDL2)
pellumo_web_library(PkgConfig::IMGUI libimgui.a ${_inc}/imgui)
pellumo_web_library(OpenSSL::Crypto libcrypto.a ${_inc})
set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES "pellumo_web_freetype;SDL2::SDL2")
set_target_properties(SDL2_image::SDL2_image PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)
set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)
set_target_properties(PkgConfig::IMGUI PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)

# nlohmann/json is headers only: Debian's, seen through a folder of their own
# so that the rest of the host's headers stay out of the WebAssembly build.
set(_json ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${_json})
file(CREATE_LINK /usr/include/nlohmann ${_json}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_json})

# What emscripten's C++ library lacks, in every C++ file.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/float_charconv.h>")
