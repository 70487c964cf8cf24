# Fails when a file under SRC includes a layer that TABLE does not allow it.
#   cmake -DSRC=<src folder> -DTABLE=<src/layers.txt> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
mifdriver_layer_faults("${SRC}" "${TABLE}" faults)
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "includes across the layers of ${TABLE}:\n  ${text}")
endif()
message(STATUS "every include of ${SRC} keeps to the layers of ${TABLE}")
