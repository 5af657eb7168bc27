# tools/run.sh started without a display, from a checkout whose path has a blank and a
# quote in it: the commands it prints must name that path as one word when pasted.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P runhint.cmake

set(checkout "${WORK_DIR}/a user's checkout")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY "${checkout}/tools")
file(COPY ${SOURCE_DIR}/tools/run.sh DESTINATION "${checkout}/tools")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          sh "${checkout}/tools/run.sh"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE hint)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "tools/run.sh without a display: exit ${result}, not 2\n${hint}")
endif()

string(REGEX MATCHALL "xvfb-run -a [^\n]*" commands "${hint}")
list(LENGTH commands count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "two xvfb-run commands expected:\n${hint}")
endif()
set(paths "${checkout}/tools/run.sh" "${checkout}/build-release/src/app/kseries")
foreach(command expected IN ZIP_LISTS commands paths)
  string(REGEX REPLACE "^xvfb-run -a " "" words "${command}")
  # The shell splits the words as it would on a paste; one line back means one word.
  execute_process(COMMAND sh -c "printf '<%s>\\n' ${words}" OUTPUT_VARIABLE split)
  if(NOT split STREQUAL "<${expected}>\n")
    message(FATAL_ERROR "pasted, \"${command}\" gives ${split}instead of <${expected}>\n${hint}")
  endif()
endforeach()
