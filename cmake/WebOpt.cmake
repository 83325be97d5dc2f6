# How the browser build's code is optimised. Every byte is downloaded on a phone network, but
# the simulation must stay fast: the libraries a frame spends its time in (the hot list below)
# keep the compiler's inlining, everything else (scene builders, menus, data loaders, the app,
# the store) is compiled for size alone. The split is per library, with single files where a
# library mixes both.
#
# At -Os or -Oz emcc stops inlining anything but tiny functions (it adds -fno-inline-functions,
# and keeps adding it whatever -O comes later on the line), which makes a level simulate three to
# four times slower: the hot level names -finline-functions itself. Measured with bench/web/wasm_sizes.mjs
# (where the bytes go), `node build/web/node/slipangle_node.js --headless --scene India --bot
# --seconds 180` (simulation speed) and bench/web/frame_cost.mjs (the browser's frame).
if(NOT EMSCRIPTEN)
  return()
endif()

# Whether this folder was configured before (its cache then already holds the cold setting).
set(_web_opt_cached FALSE)
if(DEFINED CACHE{SLIPANGLE_WEB_OPT_COLD})
  set(_web_opt_cached TRUE)
endif()
set(SLIPANGLE_WEB_OPT_COLD "-Oz" CACHE STRING
  "Optimisation of the browser build's code outside the hot list (-Oz, -Os)")
# -O2 -finline-functions for the hot code made the whole download 35 KB gzip larger than
# -Os -finline-functions and a level no faster under Node.js. Linked with the link-time
# optimisation below, -Oz -finline-functions is another 52 KB gzip smaller than -Os and simulates
# as fast, under Node.js and in Chromium's frame.
set(SLIPANGLE_WEB_OPT_HOT "-Oz -finline-functions" CACHE STRING
  "Optimisation of the browser build's hot libraries (\"-Oz -finline-functions\", \"-Os -finline-functions\", \"-O2 -finline-functions\")")
# A folder configured while -Os was the default still holds it in its cache: moved on once, so it
# builds what a fresh folder builds (a value chosen later stays).
if(_web_opt_cached AND SLIPANGLE_WEB_OPT_HOT STREQUAL "-Os -finline-functions" AND NOT SLIPANGLE_WEB_OPT_HOT_REVISED)
  set_property(CACHE SLIPANGLE_WEB_OPT_HOT PROPERTY VALUE "-Oz -finline-functions")
endif()
set(SLIPANGLE_WEB_OPT_HOT_REVISED ON CACHE INTERNAL "the hot default's change from -Os to -Oz is applied")

# Link-time optimisation: the whole program is optimised as one at the link, so code only one
# screen calls folds into its caller and what no caller reaches goes: 18 KB gzip less, the same
# simulation speed (each function keeps its own library's size or speed setting).
option(SLIPANGLE_WEB_LTO "Link-time optimisation of the browser build (release)" ON)
if(SLIPANGLE_WEB_LTO AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

foreach(lang C CXX)
  string(REGEX REPLACE "-O[0-9sz]" "${SLIPANGLE_WEB_OPT_COLD}" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

# slipangle_web_hot(TARGET [SOURCES file...]): the whole target, or only those of its files
# (paths relative to the source tree), compiled with SLIPANGLE_WEB_OPT_HOT. Target and source
# options come after the configuration's flags, so their -O wins.
function(slipangle_web_hot target)
  cmake_parse_arguments(PARSE_ARGV 1 H "" "" "SOURCES")
  separate_arguments(opt UNIX_COMMAND "${SLIPANGLE_WEB_OPT_HOT}")
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  if(H_SOURCES)
    list(TRANSFORM H_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
    set_property(SOURCE ${H_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${opt})
  else()
    target_compile_options(${target} PRIVATE ${opt})
  endif()
endfunction()

# slipangle_web_shrink(TARGET): wasm-opt's size passes once more over the linked module. emcc runs
# its own before it drops the exports the JavaScript never calls; once they are gone, another
# round folds what only they kept alive: 1.6 KB gzip.
find_program(SLIPANGLE_WASM_OPT wasm-opt)
function(slipangle_web_shrink target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR NOT SLIPANGLE_WASM_OPT)
    return()
  endif()
  set(wasm $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${SLIPANGLE_WASM_OPT} -Oz ${wasm} -o ${wasm} VERBATIM)
endfunction()
