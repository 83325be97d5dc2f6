# The UI font, DejaVu Sans Regular and Bold from Debian's fonts-dejavu-core, compiled into the
# engine library as byte arrays (the browser build has no font files to open).
set(SLIPANGLE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(_font_out ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${_font_out})
set(_font_sources)
foreach(pair "DejaVuSans.ttf;slipangle_font_regular" "DejaVuSans-Bold.ttf;slipangle_font_bold")
  list(GET pair 0 ttf)
  list(GET pair 1 symbol)
  if(NOT EXISTS ${SLIPANGLE_FONT_DIR}/${ttf})
    message(FATAL_ERROR "${SLIPANGLE_FONT_DIR}/${ttf} is missing: install fonts-dejavu-core")
  endif()
  add_custom_command(OUTPUT ${_font_out}/${symbol}.cpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${SLIPANGLE_FONT_DIR}/${ttf} -DOUTPUT=${_font_out}/${symbol}.cpp
            -DSYMBOL=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${SLIPANGLE_FONT_DIR}/${ttf} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${ttf}" VERBATIM)
  list(APPEND _font_sources ${_font_out}/${symbol}.cpp)
endforeach()
target_sources(slipangle_render PRIVATE ${_font_sources})
# The glyph baker is hot, pure arithmetic: optimised even in debug builds, so a test or a debug
# run does not wait most of a second for its text.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/render/font.cpp TARGET_DIRECTORY slipangle_render PROPERTIES COMPILE_OPTIONS "-O2")
