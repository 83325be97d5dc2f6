# Header-only Debian libraries. The web build must not see /usr/include as a whole (its libc
# headers would shadow Emscripten's), so it gets a folder of symlinks to just these headers.
add_library(slipangle_headers INTERFACE)
if(EMSCRIPTEN)
  set(SYSINC ${CMAKE_BINARY_DIR}/sysinc)
  file(MAKE_DIRECTORY ${SYSINC})
  foreach(lib nlohmann glm stb)
    if(EXISTS /usr/include/${lib} AND NOT EXISTS ${SYSINC}/${lib})
      file(CREATE_LINK /usr/include/${lib} ${SYSINC}/${lib} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(slipangle_headers SYSTEM INTERFACE ${SYSINC})
endif()
