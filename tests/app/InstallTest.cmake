# cmake -DBUILD_DIR=... -DSTAGE=... -DENTRY=... -DKIT=... -P InstallTest.cmake
# Installs the build under a staging folder, as a package build does with DESTDIR, and checks
# that the programs, the desktop entry and the icon land where the desktop looks for them, and
# that the installed velmora-kit finds its Qt Gui module; that the manual pages render without
# a warning and the bash completion completes.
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
foreach(size 64 192 512)
  if(NOT EXISTS "${root}/share/icons/hicolor/${size}x${size}/apps/velmora.png")
    message(FATAL_ERROR "the ${size} x ${size} icon is not installed:\n${log}")
  endif()
endforeach()
if(NOT EXISTS "${root}/share/doc/velmora/copyright")
  message(FATAL_ERROR "the copyright is not installed:\n${log}")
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
foreach(page velmora velmora-kit)
  set(installed_page "${root}/share/man/man1/${page}.1")
  if(NOT EXISTS "${installed_page}")
    message(FATAL_ERROR "the manual page ${page}.1 is not installed:\n${log}")
  endif()
  execute_process(COMMAND groff -man -Tutf8 -ww -z "${installed_page}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "the manual page ${page}.1 does not render cleanly:\n${out}")
  endif()
  # In a narrow terminal each option of the synopsis stays whole: no hyphen at a line's
  # end, no bracket opened on one line and closed on another.
  execute_process(COMMAND groff -man -Tutf8 -rLL=46n -P-bcou "${installed_page}"
                  OUTPUT_VARIABLE narrow ERROR_QUIET)
  string(REGEX REPLACE ".*\nSYNOPSIS\n(.*)\nDESCRIPTION\n.*" "\\1" synopsis "${narrow}")
  # CMake's lists do not split inside square brackets: count other signs instead.
  string(REPLACE "[" "<" synopsis "${synopsis}")
  string(REPLACE "]" ">" synopsis "${synopsis}")
  string(REPLACE "\n" ";" lines "${synopsis}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[^<]" "" opened "${line}")
    string(REGEX REPLACE "[^>]" "" closed "${line}")
    string(LENGTH "${opened}" opened)
    string(LENGTH "${closed}" closed)
    if(line MATCHES "‐$" OR NOT opened EQUAL closed)
      message(FATAL_ERROR "the synopsis of ${page}.1 cuts an option at 46 columns:\n${synopsis}")
    endif()
  endforeach()
  if(NOT narrow MATCHES "\nEXAMPLES\n")
    message(FATAL_ERROR "the manual page ${page}.1 has no EXAMPLES section")
  endif()
endforeach()
set(completion "${root}/share/bash-completion/completions/velmora-kit")
if(NOT EXISTS "${completion}")
  message(FATAL_ERROR "the bash completion is not installed:\n${log}")
endif()
# The words completed: a command, an option's choices, a command's options.
foreach(check "ex|1|extract export" "extract --format |3|bmp png" "info --j|2|--json" "export --palette f|3|front"
              "import --backup = |4|simple numbered" "import --backup = n|4|numbered" "import --lev|2|--level --levels"
              "extract --format = p|4|png")
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 words)
  list(GET parts 1 index)
  list(GET parts 2 expected)
  execute_process(COMMAND bash -c "source '${completion}'; COMP_WORDS=(velmora-kit ${words} ''); COMP_WORDS=(\"\${COMP_WORDS[@]:0:${index}+1}\"); COMP_CWORD=${index}; _velmora_kit; echo \"\${COMPREPLY[*]}\""
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "completing 'velmora-kit ${words}' gives '${out}', not '${expected}':\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
