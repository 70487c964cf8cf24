# Builds the programs of examples/ against the installed package in STAGE,
# through its CMake package (FIND=package) or its pkg-config file
# (FIND=pkg-config), then runs them: write_pair writes a pair, read_pair
# lists it and lists examples/example.mif.
# Inputs: SOURCE (examples/) FIND STAGE LIBDIR CXX BUILD_TYPE CXX_FLAGS SANITIZE WORK.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# The listing of a program run, which must succeed.
function(listing out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${errors}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(flags "${CXX_FLAGS}")
set(link_flags "")
if(SANITIZE)
    string(APPEND flags " -fsanitize=${SANITIZE} -fno-omit-frame-pointer")
    set(link_flags "-fsanitize=${SANITIZE}")
endif()
if(FIND STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} "${STAGE}/${LIBDIR}/pkgconfig")
    set(find -DEXAMPLES_WITH_PKG_CONFIG=ON)
else()
    set(find -DCMAKE_PREFIX_PATH=${STAGE})
endif()
file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build ${find}
    -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${link_flags}")
run(${CMAKE_COMMAND} --build ${WORK}/build)

# What write_pair writes reads back as it was given (the writer puts the
# objects in key order; the reader numbers the rows in its MAPKEY).
listing(written ${WORK}/build/write_pair ${WORK}/wells.mif ${WORK}/wells.mid)
listing(read ${WORK}/build/read_pair ${WORK}/wells.mif)
set(expected [[
1 Region (several polygons) (12, 47) MAPKEY=1 Name="Meadow" Depth=0
2 Point (12.5, 48.25) MAPKEY=2 Name="North well" Depth=31.5
3 Point (13, 48) MAPKEY=3 Name="Mill well" Depth=12
4 Point (12.75, 47.5) MAPKEY=4 Name="Old well" Depth=7.25
]])
if(NOT read STREQUAL expected)
    message(FATAL_ERROR "read_pair listed the pair of write_pair as\n${read}instead of\n${expected}")
endif()

# The bundled pair: one line an object, each kind with its row.
listing(read ${WORK}/build/read_pair ${SOURCE}/example.mif)
string(REGEX MATCHALL "[^\n]+" lines "${read}")
set(kinds "None" "Point" "Point" "Point" "Line" "Polyline" "Polyline \\(several sections\\)"
    "Region \\(several polygons\\)" "Region" "Arc" "Text" "Text \\(several lines\\)" "Text"
    "Region" "Region" "Arc")
list(LENGTH kinds count)
list(LENGTH lines got)
if(NOT got EQUAL count)
    message(FATAL_ERROR "read_pair listed ${got} objects of example.mif, not ${count}:\n${read}")
endif()
foreach(i RANGE 1 ${count})
    math(EXPR at "${i} - 1")
    list(GET kinds ${at} kind)
    list(GET lines ${at} line)
    if(NOT line MATCHES "^${i} ${kind} .*MAPKEY=${i} Name=")
        message(FATAL_ERROR "object ${i} of example.mif should be a ${kind} with its row: ${line}")
    endif()
endforeach()
message(STATUS "the examples, built through ${FIND}, wrote and read their pairs")
