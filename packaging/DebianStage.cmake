# Run by cpack on the staged package (CPACK_PRE_BUILD_SCRIPTS): the manual pages compressed,
# and the changelog in Debian's form, compressed, beside the copyright, as Debian's policy
# asks of a package.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endfunction()

file(GLOB pages "${root}/${CPACK_VELMORA_MAN_DIR}/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    compress("${page}")
  endif()
endforeach()

set(changelog "${root}/${CPACK_VELMORA_DOC_DIR}/changelog")
execute_process(
  COMMAND awk -v "maintainer=${CPACK_PACKAGE_CONTACT}" -v "package=${CPACK_PACKAGE_NAME}"
          -f "${CMAKE_CURRENT_LIST_DIR}/debian-changelog.awk" "${CPACK_VELMORA_CHANGELOG}"
  OUTPUT_FILE "${changelog}" RESULT_VARIABLE status)
file(SIZE "${changelog}" size)
if(NOT status EQUAL 0 OR size EQUAL 0)
  message(FATAL_ERROR "cannot make the Debian changelog from ${CPACK_VELMORA_CHANGELOG}")
endif()
# The package's version is the newest of the changelog: a release without its section is
# refused rather than described by an older one.
file(STRINGS "${changelog}" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "${CPACK_VELMORA_CHANGELOG} has no section for ${CPACK_PACKAGE_VERSION} as its newest version")
endif()
compress("${changelog}")
