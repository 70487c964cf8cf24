# Runs ldd on LIBRARY and fails on any shared library it needs beyond the C
# and C++ runtimes (and, in sanitizer builds, the sanitizer runtimes): the
# core driver depends on nothing else.
# Inputs: LIBRARY SANITIZE.
cmake_minimum_required(VERSION 3.25)
find_program(LDD ldd REQUIRED)
execute_process(
    COMMAND ${LDD} ${LIBRARY}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${LIBRARY}: ${errors}")
endif()
set(allowed "^(linux-vdso|linux-gate|libc|libm|libstdc\\+\\+|libgcc_s|ld-linux[-a-z0-9_.]*)\\.so")
if(SANITIZE)
    string(APPEND allowed "|^(libasan|libubsan|libtsan|liblsan)\\.so")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(extra "")
set(count 0)
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
        continue()
    endif()
    # "name => path (address)" or "path (address)"
    string(REGEX REPLACE " .*$" "" name "${line}")
    get_filename_component(name "${name}" NAME)
    math(EXPR count "${count} + 1")
    if(NOT name MATCHES "${allowed}")
        string(APPEND extra "  ${line}\n")
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "ldd listed nothing for ${LIBRARY}")
endif()
if(extra)
    message(FATAL_ERROR "${LIBRARY} depends on more than the C/C++ runtime:\n${extra}")
endif()
message(STATUS "${LIBRARY}: ${count} runtime libraries, nothing else")
