# The house rule of the system (store/, widget/, config/): it includes only platform/
# headers and the C++ standard library, and links the emulated platform's libraries as the
# phone's, never their headers. The build holds each system target to it.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(LUMENFRAME_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.py)
# Headers the build writes for the system (config/version.h): a root of their own.
set(LUMENFRAME_GENERATED_ROOT ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${LUMENFRAME_GENERATED_ROOT})

# lumenframe_system_target(TARGET ROOMS folder... [GENERATED] [OWN folder...] [LINK library...])
#
# TARGET's include path becomes one folder of links to the folders of the tree named in
# ROOMS (platform/ and what the target may see of store/, widget/, config/), with
# GENERATED the generated root too: `#include "emulator/..."` finds nothing there. Before TARGET compiles,
# cmake/check_includes.py reads every include of its sources, of the headers of the OWN
# folders and of every header they reach, and fails the build for one that is neither a
# C++ standard library header nor under those folders (a system header such as <unistd.h>
# would resolve anyway), and for any other folder on the include path. LINK names the
# platform's libraries the target's users link (the emulator's libraries here): linked
# only, so that their include folders never reach the target.
function(lumenframe_system_target target)
  cmake_parse_arguments(H "GENERATED" "" "ROOMS;OWN;LINK" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/house/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(room ${H_ROOMS})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room} ${root}/${room} SYMBOLIC)
  endforeach()
  set(roots ${root})
  if(H_GENERATED)
    list(APPEND roots ${LUMENFRAME_GENERATED_ROOT})
  endif()
  target_include_directories(${target} PRIVATE ${roots})
  foreach(library ${H_LINK})
    target_link_libraries(${target} INTERFACE "$<LINK_ONLY:${library}>")
  endforeach()

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    list(APPEND paths ${path})
  endforeach()
  set(root_args)
  foreach(r ${roots})
    list(APPEND root_args --root ${r})
  endforeach()
  set(own_args)
  foreach(own ${H_OWN})
    list(APPEND own_args --own ${own})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${LUMENFRAME_INCLUDE_CHECK}
            --target ${target} --source-dir ${CMAKE_SOURCE_DIR}
            ${root_args} ${own_args}
            "--include-dirs=$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>"
            --stamp ${stamp} --depfile ${stamp}.d -- ${paths}
    DEPENDS ${LUMENFRAME_INCLUDE_CHECK} ${paths}
    DEPFILE ${stamp}.d
    COMMENT "Checking the includes of ${target} against the house rule"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
