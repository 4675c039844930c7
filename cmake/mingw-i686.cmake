# i686 Windows with the POSIX-threads runtime: the test programs and tools.
set(MINGW_TRIPLET i686-w64-mingw32)
set(MINGW_THREADS posix)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
