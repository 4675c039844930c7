# Fuzz build (clang with libFuzzer): the pure core, JsonCpp and libb64 built
# from their sources with coverage and sanitizers, and one program per input
# surface from tests/fuzz/*_fuzz.cpp.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz build needs clang (scripts/fuzz configures it)")
endif()

set(FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(-g -O1 -Wall -Wextra ${FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)
add_link_options(${FUZZ_SANITIZERS})

include(cmake/third_party.cmake)

set(VANTOLO_JSON_LIBRARY jsoncpp_static)
set(VANTOLO_B64_LIBRARY b64_static)
vantolo_add_subsystems(vantolo_core)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} vantolo_core)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE VANTOLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endforeach()
