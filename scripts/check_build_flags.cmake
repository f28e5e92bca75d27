# Configures the project into a scratch tree with Release flags given on the
# command line, as a packager gives them, and checks that the compile
# commands carry them rather than the project's default -O2.
#   cmake -DSOURCE=<source tree> -DSCRATCH=<scratch dir> -P check_build_flags.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${SCRATCH}" -G Ninja -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DKELVRAD_GIVEN_FLAGS" -DKELVRAD_TESTS=OFF -DKELVRAD_BENCH=OFF
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${SCRATCH}")
  message(FATAL_ERROR "configuring ${SOURCE} failed:\n${err}")
endif()
file(READ "${SCRATCH}/compile_commands.json" commands)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT commands MATCHES "-O3 -DKELVRAD_GIVEN_FLAGS")
  message(FATAL_ERROR "the Release flags given on the command line are not in the compile commands")
endif()
if(commands MATCHES " -O2 ")
  message(FATAL_ERROR "the project's default -O2 is in the compile commands next to the given flags")
endif()
