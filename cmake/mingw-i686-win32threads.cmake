# i686 Windows with the Windows-threads runtime: the shipped host.
set(MINGW_TRIPLET i686-w64-mingw32)
set(MINGW_THREADS win32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
