# One static library per subsystem folder, vantolo_<folder>, each naming the
# folders it uses. A folder's sources see only their own folder's headers and
# those of the folders it uses (directly or through them): each folder gets an
# include root of its own in the build tree, holding only a link to the
# folder, so an include against the graph does not compile. Folders are added
# bottom-up, and a folder may use only folders added before it, so the graph
# has no cycles.
#
# Source convention: NAME.cpp is pure (no <windows.h>) and builds everywhere;
# NAME_win.cpp is Win32 glue and builds for Windows only.
#
#   vantolo_subsystem(FOLDER [USES folder...] [LIBRARIES target...])
function(vantolo_subsystem folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LIBRARIES")
  set(uses)
  foreach(used ${arg_USES})
    if(NOT TARGET vantolo_${used})
      message(FATAL_ERROR "${folder}/ uses ${used}/, which is not below it in the module graph")
    endif()
    list(APPEND uses vantolo_${used})
  endforeach()

  set(root "${CMAKE_BINARY_DIR}/include_roots/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/host/main_win\\.cpp$")
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()

  if(sources)
    add_library(vantolo_${folder} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(vantolo_${folder} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(vantolo_${folder} ${scope} "${root}")
  target_link_libraries(vantolo_${folder} ${scope} ${uses} ${arg_LIBRARIES})
  set_property(GLOBAL APPEND PROPERTY VANTOLO_SUBSYSTEM_TARGETS vantolo_${folder})
endfunction()

# Adds the folders bottom-up and makes `aggregate`, an interface library of
# them all for programs and tests, which may include from every folder.
function(vantolo_add_subsystems aggregate)
  foreach(folder atl resources patterns config channel browser install notifications tabs commands host)
    add_subdirectory("${CMAKE_SOURCE_DIR}/${folder}" "${CMAKE_BINARY_DIR}/subsystems/${folder}")
  endforeach()
  get_property(targets GLOBAL PROPERTY VANTOLO_SUBSYSTEM_TARGETS)
  add_library(${aggregate} INTERFACE)
  target_include_directories(${aggregate} INTERFACE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${aggregate} INTERFACE ${targets})
endfunction()
