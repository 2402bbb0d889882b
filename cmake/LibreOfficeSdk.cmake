# The LibreOffice SDK: UNO headers generated from the office's own type libraries, and the
# UNO runtime libraries. Only src/office includes these headers.
set(LO_PROGRAM_DIR "/usr/lib/libreoffice/program" CACHE PATH "LibreOffice program folder")
set(LO_SDK_DIR "/usr/lib/libreoffice/sdk" CACHE PATH "LibreOffice SDK folder")

find_program(LO_CPPUMAKER cppumaker PATHS ${LO_SDK_DIR}/bin NO_DEFAULT_PATH REQUIRED)
set(LO_TYPE_LIBRARIES ${LO_PROGRAM_DIR}/types.rdb ${LO_PROGRAM_DIR}/types/offapi.rdb)
set(LO_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/uno_headers)
set(LO_GENERATED_STAMP ${LO_GENERATED_INCLUDE}/.generated)

add_custom_command(
  OUTPUT ${LO_GENERATED_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LO_GENERATED_INCLUDE}
  COMMAND ${LO_CPPUMAKER} -Gc -O${LO_GENERATED_INCLUDE} ${LO_TYPE_LIBRARIES}
  COMMAND ${CMAKE_COMMAND} -E touch ${LO_GENERATED_STAMP}
  DEPENDS ${LO_TYPE_LIBRARIES}
  COMMENT "Generating UNO headers")
add_custom_target(uno_headers DEPENDS ${LO_GENERATED_STAMP})

add_library(lo_uno INTERFACE)
add_dependencies(lo_uno uno_headers)
target_include_directories(lo_uno SYSTEM INTERFACE ${LO_SDK_DIR}/include ${LO_GENERATED_INCLUDE})
target_compile_definitions(lo_uno INTERFACE UNX GCC LINUX CPPU_ENV=gcc3
  LO_PROGRAM_DIR="${LO_PROGRAM_DIR}")
target_link_directories(lo_uno INTERFACE ${LO_SDK_DIR}/lib)
target_link_libraries(lo_uno INTERFACE uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
target_link_options(lo_uno INTERFACE "LINKER:-rpath,${LO_PROGRAM_DIR}" "LINKER:-rpath-link,${LO_PROGRAM_DIR}")
