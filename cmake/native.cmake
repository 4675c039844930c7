# Linux build: the pure core, its unit tests, the client and the end-to-end tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
find_package(GTest REQUIRED)
find_library(B64_LIBRARY NAMES b64 REQUIRED)

option(VANTOLO_SANITIZE "build with address and undefined-behaviour sanitizers" OFF)
if(VANTOLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra)

set(VANTOLO_JSON_LIBRARY PkgConfig::JSONCPP)
set(VANTOLO_B64_LIBRARY ${B64_LIBRARY})
vantolo_add_subsystems(vantolo_core)

enable_testing()

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*.cpp")
# With the test kit's report counter and saved-state file, which are plain C++.
add_executable(unit_tests ${UNIT_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tools/windows/kit_report/report_counts.cpp
               ${CMAKE_SOURCE_DIR}/tools/windows/kit_state/saved_state.cpp)
target_link_libraries(unit_tests vantolo_core GTest::gtest GTest::gtest_main pthread)
target_compile_definitions(unit_tests PRIVATE VANTOLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME unit COMMAND unit_tests --gtest_output=xml:${CMAKE_BINARY_DIR}/results/unit.xml)

# The client: a library for tests and benchmarks, and a command-line program.
file(GLOB CLIENT_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/client/*.cpp")
list(FILTER CLIENT_SOURCES EXCLUDE REGEX "(/main|_win)\\.cpp$")
add_library(nmclient STATIC ${CLIENT_SOURCES})
target_include_directories(nmclient PUBLIC ${CMAKE_SOURCE_DIR}/tools/client)
target_link_libraries(nmclient PUBLIC PkgConfig::JSONCPP pthread)
add_executable(vantolo-client ${CMAKE_SOURCE_DIR}/tools/client/main.cpp)
target_link_libraries(vantolo-client nmclient)
# Runs the protocol page's examples against the host (scripts/protocol-examples).
file(GLOB EXAMPLES_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/protocol_examples/*.cpp")
add_executable(vantolo-examples ${EXAMPLES_SOURCES})
target_link_libraries(vantolo-examples nmclient)

file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp"
     "${CMAKE_SOURCE_DIR}/tests/e2e/posix/*.cpp")
if(E2E_TEST_SOURCES)
  add_executable(e2e_tests ${E2E_TEST_SOURCES})
  target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/e2e)
  target_link_libraries(e2e_tests nmclient vantolo_core GTest::gtest GTest::gtest_main)
  target_compile_definitions(e2e_tests PRIVATE VANTOLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME e2e COMMAND e2e_tests --gtest_output=xml:${CMAKE_BINARY_DIR}/results/e2e.xml)
endif()

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/bench/*.cpp")
if(BENCH_SOURCES)
  add_executable(vantolo-bench ${BENCH_SOURCES})
  target_link_libraries(vantolo-bench nmclient)
endif()

file(GLOB SOAK_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/soak/*.cpp")
if(SOAK_SOURCES)
  add_executable(vantolo-soak ${SOAK_SOURCES} ${CMAKE_SOURCE_DIR}/tools/bench/process_memory.cpp)
  target_include_directories(vantolo-soak PRIVATE ${CMAKE_SOURCE_DIR}/tools/bench)
  target_link_libraries(vantolo-soak nmclient)
endif()

# The URL rules' decision times over a corpus of hostile patterns and over the
# kinds of list administrators write (scripts/bench), beside the peers in the
# same run: RE2::Set (Debian's libre2-dev) and Hyperscan (libhyperscan-dev),
# both from scripts/setup. Without one, its rows are left out.
file(GLOB URL_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/url_bench/*.cpp")
add_executable(vantolo-url-bench ${URL_BENCH_SOURCES})
target_link_libraries(vantolo-url-bench vantolo_core)
foreach(peer "RE2;re2;libre2-dev" "HYPERSCAN;libhs;libhyperscan-dev")
  list(GET peer 0 name)
  list(GET peer 1 module)
  list(GET peer 2 package)
  pkg_check_modules(${name} IMPORTED_TARGET ${module})
  if(${name}_FOUND)
    target_link_libraries(vantolo-url-bench PkgConfig::${name})
    target_compile_definitions(vantolo-url-bench PRIVATE VANTOLO_HAVE_${name}=1)
  else()
    message(WARNING "${module} not found (scripts/setup installs ${package}): vantolo-url-bench runs without its rows")
  endif()
endforeach()

# The pattern engine's verdicts for the judge that asks node's RegExp
# (tests/layers/pattern-judge).
add_executable(vantolo-pattern-judge ${CMAKE_SOURCE_DIR}/tools/pattern_judge/main.cpp)
target_link_libraries(vantolo-pattern-judge vantolo_patterns)

# The host's manifest check on files, for the judge that asks Chromium
# (tests/layers/manifest-judge).
add_executable(vantolo-manifest-check ${CMAKE_SOURCE_DIR}/tools/manifest_check/main.cpp)
target_link_libraries(vantolo-manifest-check vantolo_install)
