# Installs the build into PREFIX and runs the installed kseries --version, with no display.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DVERSION=... -DCOMPLETIONS_DIR=...
#         -DSOURCE_DIR=... -P installcheck.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

foreach(file
    bin/kseries
    bin/kseries-sim
    bin/kseries-cli
    share/man/man1/kseries.1.gz
    share/man/man1/kseries-sim.1.gz
    share/man/man1/kseries-cli.1.gz
    share/doc/kseries/copyright
    share/doc/kseries/changelog.gz
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/48x48/apps/${APP_ID}.png
    share/icons/hicolor/256x256/apps/${APP_ID}.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The bash completion, as written, under the name bash-completion loads it by.
if(IS_ABSOLUTE ${COMPLETIONS_DIR})
  set(completion ${COMPLETIONS_DIR}/kseries-cli)
else()
  set(completion ${PREFIX}/${COMPLETIONS_DIR}/kseries-cli)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                        ${SOURCE_DIR}/data/bash-completion/kseries-cli ${completion}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "bash completion not installed as ${completion}")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
foreach(file IN LISTS installed)
  if(file MATCHES "tst_|bench_|render_logo|\\.a$")
    message(FATAL_ERROR "installed, but only for building and testing: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=QT_QPA_PLATFORM ${PREFIX}/bin/kseries --version
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "kseries ${VERSION}\n")
  message(FATAL_ERROR "installed kseries --version: exit ${result}, output '${output}' ${errors}")
endif()
message(STATUS "installed into ${PREFIX}; ${PREFIX}/bin/kseries --version: ${output}")
