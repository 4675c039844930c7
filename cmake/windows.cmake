# MinGW-w64 build: the host executable, its Windows tests and the Windows test tools.
add_compile_options(-Wall -Wextra -Wno-unknown-pragmas -Wno-cast-function-type -Wno-missing-field-initializers)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/third_party.cmake)

set(WIN_LIBS ole32 oleaut32 uuid comctl32 shlwapi shell32 advapi32 user32 gdi32 dbghelp version)

add_library(vantolo_core STATIC ${PURE_SOURCES})
target_include_directories(vantolo_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantolo_core PUBLIC jsoncpp_static b64_static)

add_library(vantolo_win STATIC ${WIN_SOURCES})
target_link_libraries(vantolo_win PUBLIC vantolo_core ${WIN_LIBS})

add_executable(vantolohelper WIN32 ${CMAKE_SOURCE_DIR}/host/main_win.cpp ${CMAKE_SOURCE_DIR}/resources/vantolohelper.rc)
target_link_libraries(vantolohelper vantolo_win)
set_target_properties(vantolohelper PROPERTIES OUTPUT_NAME vantolohelper)
# The debug information goes into vantolohelper.exe.debug beside the exe (found
# through its debug link): Wine reads an exe's debug sections in full at every
# start, which doubles the host's start-up time.
add_custom_command(TARGET vantolohelper POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:vantolohelper> $<TARGET_FILE:vantolohelper>.debug
  COMMAND ${CMAKE_STRIP} --strip-debug $<TARGET_FILE:vantolohelper>
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:vantolohelper>.debug $<TARGET_FILE:vantolohelper>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:vantolohelper>
  VERBATIM)

# GoogleTest from the sources Debian installs.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/windows/*.cpp")
if(WIN_TEST_SOURCES)
  # The resources too: the installation tests load the manifest template.
  add_executable(windows_tests ${WIN_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/resources/vantolohelper.rc)
  target_include_directories(windows_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(windows_tests vantolo_win gtest gtest_main)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    add_test(NAME windows
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run windows-tests
              $<TARGET_FILE:windows_tests> --gtest_output=xml:Z:${CMAKE_BINARY_DIR}/results/windows.xml)
  endif()
endif()

# Windows programs used by tests: one folder each under tools/windows/.
file(GLOB WIN_TOOL_DIRS CONFIGURE_DEPENDS LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tools/windows/*")
foreach(dir ${WIN_TOOL_DIRS})
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
