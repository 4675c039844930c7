# MinGW-w64 build: the host executable, its Windows tests and the Windows test tools.
#
# Two runtimes. The shipped host uses the compiler variant whose runtime is
# built on Windows threads: it imports nothing that Windows XP lacks. The
# POSIX-threads variant's runtime (libwinpthread) imports GetTickCount64, but
# GoogleTest needs its std::mutex, so the test programs and tools use that
# one. A tree configured for them builds the host in a nested tree (product/)
# with the Windows-threads toolchain of the same processor, which puts the
# exe beside the test programs. VANTOLO_PRODUCT_ONLY marks the nested tree.
option(VANTOLO_PRODUCT_ONLY "build only the shipped host" OFF)
set(VANTOLO_PRODUCT_DIR "${CMAKE_BINARY_DIR}" CACHE PATH "where the shipped host is written")

# The 32-bit code compiles against the interface of Windows XP SP3 and the
# Internet Explorer 6 SP2 it carries (the headers refuse anything newer);
# calls of later systems are looked up at run time. The 64-bit host does the
# same for XP x64; the 64-bit tests may use more.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(WINDOWS_VERSION 0x0501)
elseif(VANTOLO_PRODUCT_ONLY)
  set(WINDOWS_VERSION 0x0502)
else()
  set(WINDOWS_VERSION 0x0601)
endif()
if(WINDOWS_VERSION LESS 0x0600)
  add_compile_definitions(_WIN32_IE=0x0603)
endif()

add_compile_options(-Wall -Wextra -Wno-unknown-pragmas -Wno-cast-function-type -Wno-missing-field-initializers)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=${WINDOWS_VERSION} WINVER=${WINDOWS_VERSION})
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/third_party.cmake)

set(VANTOLO_SYSTEM_LIBRARIES ole32 oleaut32 uuid comctl32 shlwapi shell32 advapi32 user32 gdi32 version)
set(VANTOLO_JSON_LIBRARY jsoncpp_static)
set(VANTOLO_B64_LIBRARY b64_static)
vantolo_add_subsystems(vantolo_win)

if(VANTOLO_PRODUCT_ONLY)
  add_executable(vantolohelper WIN32 ${CMAKE_SOURCE_DIR}/host/main_win.cpp ${CMAKE_SOURCE_DIR}/resources/vantolohelper.rc)
  target_link_libraries(vantolohelper vantolo_win)
  set_target_properties(vantolohelper PROPERTIES OUTPUT_NAME vantolohelper RUNTIME_OUTPUT_DIRECTORY ${VANTOLO_PRODUCT_DIR})
  # DllCharacteristics 0x8040: dynamic base and terminal-server aware, but not
  # NX compatible, so that the DEP options decide the process's DEP state
  # instead of the loader making it permanent.
  target_link_options(vantolohelper PRIVATE -Wl,--dynamicbase,--tsaware,--disable-nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(vantolohelper PRIVATE -Wl,--disable-high-entropy-va)
  endif()
  # The debug information goes into vantolohelper.exe.debug beside the exe (found
  # through its debug link): Wine reads an exe's debug sections in full at every
  # start, which doubles the host's start-up time.
  add_custom_command(TARGET vantolohelper POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:vantolohelper> $<TARGET_FILE:vantolohelper>.debug
    COMMAND ${CMAKE_STRIP} --strip-debug $<TARGET_FILE:vantolohelper>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:vantolohelper>.debug $<TARGET_FILE:vantolohelper>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:vantolohelper>
    VERBATIM)
  return()
endif()

include(ExternalProject)
ExternalProject_Add(vantolohelper
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/product
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-${CMAKE_SYSTEM_PROCESSOR}-win32threads.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DTHIRD_PARTY_DIR=${THIRD_PARTY_DIR}
             -DVANTOLO_PRODUCT_ONLY=ON -DVANTOLO_PRODUCT_DIR=${CMAKE_BINARY_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

# GoogleTest from the sources Debian installs.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/windows/*.cpp")
if(WIN_TEST_SOURCES)
  # The resources too: the installation tests load the manifest template.
  # The test client's command-line quoting too, judged by the system's splitting.
  add_executable(windows_tests ${WIN_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/resources/vantolohelper.rc
                 ${CMAKE_SOURCE_DIR}/tools/client/windows_command_line.cpp)
  target_include_directories(windows_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(windows_tests vantolo_win gtest gtest_main)
  # The fuzz targets that read JSON, run over their corpus with the C runtime
  # that ships (tests/windows/fuzz_corpus_test.cpp); each entry point renamed.
  # Their input splitter is clang's header, copied alone: its folder holds
  # clang's own versions of the compiler's headers.
  file(GLOB FUZZED_DATA_PROVIDER /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
  if(NOT FUZZED_DATA_PROVIDER)
    message(FATAL_ERROR "clang's fuzzer/FuzzedDataProvider.h is missing (scripts/setup installs clang)")
  endif()
  list(GET FUZZED_DATA_PROVIDER 0 FUZZED_DATA_PROVIDER)
  configure_file(${FUZZED_DATA_PROVIDER} ${CMAKE_BINARY_DIR}/fuzz_include/fuzzer/FuzzedDataProvider.h COPYONLY)
  foreach(target envelope manifest members url_rules)
    set(source ${CMAKE_SOURCE_DIR}/tests/fuzz/${target}_fuzz.cpp)
    target_sources(windows_tests PRIVATE ${source})
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=${target}_FuzzOne
                                INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/fuzz_include)
  endforeach()
  # Under Wine the tree is drive Z:; the test kit has no corpus and skips it.
  target_compile_definitions(windows_tests PRIVATE VANTOLO_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    add_test(NAME windows
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run windows-tests
              $<TARGET_FILE:windows_tests> --gtest_output=xml:Z:${CMAKE_BINARY_DIR}/results/windows.xml)
  endif()
endif()

# The end-to-end tests as a Windows program, for the test kit: the client
# library with its Windows process layer, the same cases, and a main that
# takes --host=PATH. They find the host and the tools beside themselves.
file(GLOB WIN_CLIENT_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/client/*.cpp")
list(FILTER WIN_CLIENT_SOURCES EXCLUDE REGEX "(/main|_posix)\\.cpp$")
add_library(nmclient STATIC ${WIN_CLIENT_SOURCES})
target_include_directories(nmclient PUBLIC ${CMAKE_SOURCE_DIR}/tools/client)
target_link_libraries(nmclient PUBLIC vantolo_atl ${VANTOLO_JSON_LIBRARY})
file(GLOB WIN_E2E_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp"
     "${CMAKE_SOURCE_DIR}/tests/e2e/windows/*.cpp")
add_executable(e2e_tests ${WIN_E2E_SOURCES})
target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/e2e)
target_link_libraries(e2e_tests nmclient vantolo_win gtest)
# The data it reads, beside it as in a test kit.
configure_file(${CMAKE_SOURCE_DIR}/tests/e2e/shipped_imports.txt ${CMAKE_BINARY_DIR}/shipped_imports.txt COPYONLY)

# Windows programs used by tests: one folder each under tools/windows/.
file(GLOB WIN_TOOL_DIRS CONFIGURE_DEPENDS LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tools/windows/*")
foreach(dir ${WIN_TOOL_DIRS})
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
