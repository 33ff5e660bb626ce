# cmake -DBUILD_DIR=... -DSTAGE=... -DENTRY=... -DKIT=... -P InstallTest.cmake
# Installs the build under a staging folder, as a package build does with DESTDIR, and checks
# that the programs, the desktop entry and the icon land where the desktop looks for them, and
# that the installed velmora-kit finds its Qt Gui module.
set(prefix /usr)
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(root "${STAGE}${prefix}")
foreach(program velmora velmora-kit)
  if(NOT EXISTS "${root}/bin/${program}" OR IS_DIRECTORY "${root}/bin/${program}")
    message(FATAL_ERROR "bin/${program} is not installed:\n${log}")
  endif()
endforeach()
if(NOT EXISTS "${root}/share/icons/hicolor/64x64/apps/velmora.png")
  message(FATAL_ERROR "the icon is not installed:\n${log}")
endif()
set(installed "${root}/share/applications/velmora.desktop")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "the desktop entry is not installed:\n${log}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${ENTRY}" "${installed}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed desktop entry differs from ${ENTRY}")
endif()
execute_process(COMMAND "${root}/bin/velmora-kit" show -o "${STAGE}/sheet.png" "${KIT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS "${STAGE}/sheet.png")
  message(FATAL_ERROR "the installed velmora-kit cannot draw a sheet:\n${out}")
endif()
file(REMOVE_RECURSE "${STAGE}")
