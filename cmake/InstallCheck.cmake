# The install as a host project meets it: installs the build tree into a
# fresh prefix, builds examples/host against it once through its CMake
# package and once with pkg-config's flags, and runs both on the example
# workbook; the installed host program then decodes what they wrote.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=... -DGENERATOR=...
#       [-DC_FLAGS=...] -P InstallCheck.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR C_COMPILER GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(workbook ${SOURCE_DIR}/examples/sales.xlsx)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/xlsxfilter.h lib/libxlsxfilter.so lib/libxlsxfilter.so.0
        lib/cmake/xlsxfilter/xlsxfilterConfigVersion.cmake lib/pkgconfig/xlsxfilter.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ_SYMLINK ${prefix}/lib/libxlsxfilter.so.0 soname_target)
if(NOT soname_target MATCHES "^libxlsxfilter\\.so\\.0\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "libxlsxfilter.so.0 points to ${soname_target}")
endif()

# find_package(xlsxfilter CONFIG)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host -B ${WORK_DIR}/cmake-host -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-host)
run(${WORK_DIR}/cmake-host/host ${workbook} ${WORK_DIR}/cmake-host.doc)
message(STATUS "find_package: ${run_output}")

# pkg-config, as a makefile would call it, finding no .pc file but the
# package's own: the shared library needs no other package's flags.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs xlsxfilter)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(pkg-config --variable=libdir xlsxfilter)
string(STRIP "${run_output}" libdir)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${c_flags} ${SOURCE_DIR}/examples/host/host.c
    ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/pkg-config-host)
run(${WORK_DIR}/pkg-config-host ${workbook} ${WORK_DIR}/pkg-config-host.doc)
message(STATUS "pkg-config: ${run_output}")

foreach(doc cmake-host pkg-config-host)
  run(${prefix}/bin/xlsxfilter dump ${WORK_DIR}/${doc}.doc)
  if(NOT run_output MATCHES "block 1: 10 rows x 7 columns")
    message(FATAL_ERROR "${doc}.doc is not the example's sheet:\n${run_output}")
  endif()
endforeach()
