# Runs pkg-config on a staged .pc (PACKAGE, mifdriver by default), as found in
# the stage, checks that the flags point into the stage, then compiles, links
# and runs the host program with those flags.
# Inputs: PKG_CONFIG STAGE LIBDIR INCLUDEDIR CXX SANITIZE SOURCE WORK
# [PACKAGE LIBRARY].
cmake_minimum_required(VERSION 3.25)
if(NOT PACKAGE)
    set(PACKAGE mifdriver)
endif()
if(NOT LIBRARY)
    set(LIBRARY mifdriver)
endif()
set(ENV{PKG_CONFIG_PATH} "${STAGE}/${LIBDIR}/pkgconfig")
# No prefix given: the .pc finds the prefix relative to itself.
execute_process(
    COMMAND ${PKG_CONFIG} --cflags --libs ${PACKAGE}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config failed (${rc}): ${errors}")
endif()
message(STATUS "pkg-config: ${flags}")

separate_arguments(flag_list UNIX_COMMAND "${flags}")
set(found "")
foreach(flag IN LISTS flag_list)
    if(flag MATCHES "^-([IL])(.*)$")
        get_filename_component(dir "${CMAKE_MATCH_2}" REALPATH)
        list(APPEND found "-${CMAKE_MATCH_1}${dir}")
    else()
        list(APPEND found "${flag}")
    endif()
endforeach()
get_filename_component(stage "${STAGE}" REALPATH)
foreach(expected "-I${stage}/${INCLUDEDIR}" "-L${stage}/${LIBDIR}" "-l${LIBRARY}")
    if(NOT expected IN_LIST found)
        message(FATAL_ERROR "pkg-config flags lack ${expected}: ${flags}")
    endif()
endforeach()

set(sanitize_flags "")
if(SANITIZE)
    set(sanitize_flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
endif()
file(MAKE_DIRECTORY ${WORK})
execute_process(
    COMMAND ${CXX} -std=c++17 ${sanitize_flags} ${SOURCE} -o ${WORK}/host_test_pc ${flag_list}
        -Wl,-rpath,${STAGE}/${LIBDIR}
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the host program with the pkg-config flags failed")
endif()
execute_process(COMMAND ${WORK}/host_test_pc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the host program built with the pkg-config flags failed (${rc})")
endif()
