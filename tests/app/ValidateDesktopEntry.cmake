# cmake -DENTRY=velmora.desktop -P ValidateDesktopEntry.cmake
# The desktop entry as desktop-file-validate reads it: an error or a warning fails. Skipped
# where the validator is missing (scripts/install-deps.sh installs it).
find_program(VALIDATOR desktop-file-validate)
if(NOT VALIDATOR)
  message("desktop-file-validate not found; skipped")
  return()
endif()
execute_process(COMMAND "${VALIDATOR}" "${ENTRY}" RESULT_VARIABLE status
                OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0 OR report MATCHES "error:|warning:")
  message(FATAL_ERROR "${ENTRY} does not validate:\n${report}")
endif()
