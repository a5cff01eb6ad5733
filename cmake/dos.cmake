# The DOS build (cmake/dos-toolchain.cmake): ZUNT.COM from the program
# module and the DOS platform layer over the freestanding core, the
# tests' screen tool SCRTOOL.COM, and zunt-<version>-dos.zip.

include(src/platform/common/core/sources.cmake)
include(src/platform/dos/sources.cmake)
add_compile_options(-Wall -Wextra
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")

# An object library, so that each program links only what it uses (the
# linker keeps only the sections reached from the start).
add_library(zunt_dos_platform OBJECT ${ZUNT_CORE_SOURCES} ${ZUNT_CORE_SCREEN_SOURCES} ${ZUNT_DOS_SOURCES})
target_include_directories(zunt_dos_platform PUBLIC src src/platform src/platform/dos)
target_include_directories(zunt_dos_platform SYSTEM PUBLIC src/platform/dos/include)

set(ZUNT_DOS_LINK_FLAGS
  -T "${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld" --oformat=binary --gc-sections)

function(zunt_dos_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zunt_dos_platform)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".COM"
    LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld")
  target_link_options(${name} PRIVATE ${ZUNT_DOS_LINK_FLAGS} "-Map=${name}.map")
endfunction()

zunt_dos_program(ZUNT src/zunt.cpp)
if(ZUNT_TESTS)
  zunt_dos_program(SCRTOOL tests/dos/scrtool.cpp)
endif()

# The package: ZUNT.COM, and README.TXT and LICENSE.TXT with CR LF line
# ends. Its bytes
# depend on nothing but the sources: the files are staged with fixed
# modes and SOURCE_DATE_EPOCH as their time (taken as the packages of
# the other hosts take it), and zip keeps no extra fields.
find_program(ZUNT_ZIP zip)
if(ZUNT_ZIP)
  set(_zunt_zip "${CMAKE_BINARY_DIR}/zunt-${PROJECT_VERSION}-dos.zip")
  add_custom_command(OUTPUT "${_zunt_zip}"
    COMMAND "${CMAKE_COMMAND}"
      -DPROGRAM=$<TARGET_FILE:ZUNT>
      -DREADME=${CMAKE_SOURCE_DIR}/src/platform/dos/README.TXT.in
      -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
      -DVERSION=${PROJECT_VERSION}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DSTAGE=${CMAKE_BINARY_DIR}/zip-stage
      -DZIP=${ZUNT_ZIP}
      -DOUTPUT=${_zunt_zip}
      -P "${CMAKE_SOURCE_DIR}/cmake/dos-zip.cmake"
    DEPENDS ZUNT "${CMAKE_SOURCE_DIR}/src/platform/dos/README.TXT.in" "${CMAKE_SOURCE_DIR}/LICENSE"
            "${CMAKE_SOURCE_DIR}/cmake/dos-zip.cmake"
    VERBATIM)
  add_custom_target(zunt_dos_zip ALL DEPENDS "${_zunt_zip}")
else()
  message(STATUS "zip not found: no zunt-${PROJECT_VERSION}-dos.zip")
endif()
