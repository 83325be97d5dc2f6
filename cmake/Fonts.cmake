# The UI font, DejaVu Sans Regular and Bold from Debian's fonts-dejavu-core, compiled into the
# engine library as byte arrays (the browser build has no font files to open).
set(SLIPANGLE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(_font_out ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${_font_out})

# Every character the game draws: printable ASCII, Latin-1, and the few symbols the screens use
# (dashes, bullet, ellipsis, euro, arrows, star, check marks, triangles, dot, note, replacement).
# The glyph baker bakes exactly these, and the embedded fonts are cut down to them, so a text in
# a data table or a label outside this list shows as missing: a test checks that none is.
set(SLIPANGLE_FONT_CHARSET "32-126,160-255,0x2013,0x2014,0x2022,0x2026,0x20AC,0x2190-0x2193,0x2605,0x2713,0x2717,0x25B2,0x25BC,0x25C0,0x25B6,0x25CF,0x266A,0xFFFD")
set(_charset_inc ${_font_out}/font_charset.inc)
string(REPLACE "," ";" _ranges "${SLIPANGLE_FONT_CHARSET}")
set(_charset_text "// Generated from SLIPANGLE_FONT_CHARSET in cmake/Fonts.cmake; do not edit.\n")
foreach(r ${_ranges})
  string(REPLACE "-" ";" ends "${r}")
  list(GET ends 0 first)
  list(LENGTH ends n)
  if(n EQUAL 2)
    list(GET ends 1 last)
  else()
    set(last ${first})
  endif()
  string(APPEND _charset_text "{${first}u, ${last}u},\n")
endforeach()
file(CONFIGURE OUTPUT ${_charset_inc} CONTENT "${_charset_text}")
target_include_directories(slipangle_render PRIVATE ${_font_out})

# The fonts are subset with Node.js (which the web build needs anyway); a native build without
# Node.js embeds the whole files, which draw the same pixels.
find_program(SLIPANGLE_NODE_FOR_FONTS NAMES node nodejs)
if(EMSCRIPTEN AND NOT SLIPANGLE_NODE_FOR_FONTS)
  message(FATAL_ERROR "Node.js is needed to subset the fonts of the web build")
endif()
set(_font_sources)
foreach(pair "DejaVuSans.ttf;slipangle_font_regular" "DejaVuSans-Bold.ttf;slipangle_font_bold")
  list(GET pair 0 ttf)
  list(GET pair 1 symbol)
  if(NOT EXISTS ${SLIPANGLE_FONT_DIR}/${ttf})
    message(FATAL_ERROR "${SLIPANGLE_FONT_DIR}/${ttf} is missing: install fonts-dejavu-core")
  endif()
  set(embedded ${SLIPANGLE_FONT_DIR}/${ttf})
  if(SLIPANGLE_NODE_FOR_FONTS)
    set(embedded ${_font_out}/subset-${ttf})
    add_custom_command(OUTPUT ${embedded}
      COMMAND ${SLIPANGLE_NODE_FOR_FONTS} ${CMAKE_SOURCE_DIR}/web/tools/subset_font.mjs
              ${SLIPANGLE_FONT_DIR}/${ttf} ${embedded} "${SLIPANGLE_FONT_CHARSET}"
      DEPENDS ${SLIPANGLE_FONT_DIR}/${ttf} ${CMAKE_SOURCE_DIR}/web/tools/subset_font.mjs ${_charset_inc}
      COMMENT "Subsetting ${ttf}" VERBATIM)
  endif()
  add_custom_command(OUTPUT ${_font_out}/${symbol}.cpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${embedded} -DOUTPUT=${_font_out}/${symbol}.cpp
            -DSYMBOL=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${embedded} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${ttf}" VERBATIM)
  list(APPEND _font_sources ${_font_out}/${symbol}.cpp)
endforeach()
target_sources(slipangle_render PRIVATE ${_font_sources})
# The glyph baker is hot, pure arithmetic: optimised even in debug builds, so a test or a debug
# run does not wait most of a second for its text.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/render/font.cpp TARGET_DIRECTORY slipangle_render PROPERTIES COMPILE_OPTIONS "-O2")
