# Builds the Debian package as the README does (the release preset, then cpack) in a folder of
# its own and checks it with lintian as a Debian packager would: any error, warning or
# pedantic note fails, and so does any sign of a missing hardening flag.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P packagecheck.cmake

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed (tools/install-deps.sh installs it)")
  return()
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output WORKING_DIRECTORY ${SOURCE_DIR})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run("configuring" ${CMAKE_COMMAND} --preset release -B ${BUILD_DIR})
run("building" ${CMAKE_COMMAND} --build ${BUILD_DIR})
file(GLOB old ${BUILD_DIR}/*.deb)
if(old)
  file(REMOVE ${old})
endif()
run("cpack" ${CMAKE_COMMAND} -E chdir ${BUILD_DIR} cpack -G DEB)
file(GLOB package ${BUILD_DIR}/*.deb)

# The programs are compiled and linked with Debian's hardening flags.
file(READ ${BUILD_DIR}/build.ninja rules)
foreach(flag -D_FORTIFY_SOURCE= -fstack-protector-strong -Wl,-z,relro -Wl,-z,now)
  if(NOT rules MATCHES "${flag}")
    message(FATAL_ERROR "the release build lacks ${flag}: is dpkg-dev installed?")
  endif()
endforeach()

# --display-info shows the hardening tags. "No fortified functions" is no finding: lintian
# sees only plain calls, and a call stays plain both when the compiler has checked it against
# its buffer's size and when it cannot know that size; clang++ leaves the printf family
# unchecked, which is why the programs print without it.
run("lintian" ${LINTIAN} --pedantic --display-info --fail-on error,warning,pedantic ${package})
string(REGEX MATCHALL "(^|\n)[EWP]: [^\n]*|I: [^\n]*hardening-[^\n]*" findings "${output}")
list(FILTER findings EXCLUDE REGEX "hardening-no-fortify-functions")
if(findings)
  message(FATAL_ERROR "lintian ${package}:\n${output}")
endif()
message(STATUS "lintian --pedantic ${package}: nothing found\n${output}")
