# Each folder of the code is one library, and a library's sources see only its own headers
# and those of the libraries it links: an include that points upward (from the engine into
# the window, say) finds no such file, and the build stops there.
#
# velmora_headers(target folder)
#   Gives target (and whatever links it) the headers of folder (relative to the project's
#   root, its subfolders not included) under their usual names, "folder/Name.h", through
#   links in a folder of the build that holds nothing else.
function(velmora_headers target folder)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${header}" "${root}/${folder}/${name}" SYMBOLIC COPY_ON_ERROR)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  elseif(type MATCHES "LIBRARY")
    target_include_directories(${target} PUBLIC "${root}")
  else()
    target_include_directories(${target} PRIVATE "${root}")
  endif()
endfunction()

# velmora_folder_headers(target folder)
#   For the programs at the top (tests, benchmarks, fuzzers), which nothing links: gives
#   target the whole of folder, subfolders included, as "folder/...".
function(velmora_folder_headers target folder)
  set(root "${PROJECT_BINARY_DIR}/include/folder-${folder}")
  if(NOT EXISTS "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC COPY_ON_ERROR)
  endif()
  get_target_property(type ${target} TYPE)
  if(type MATCHES "LIBRARY")
    target_include_directories(${target} PUBLIC "${root}")
  else()
    target_include_directories(${target} PRIVATE "${root}")
  endif()
endfunction()
