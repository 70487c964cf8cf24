# Builds the docs target of BUILD and checks that the reference carries the
# headers' comments: a class, an operation and an enumerator, each with the
# text its header gives it.
# Inputs: BUILD.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target docs
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the docs target failed (${rc}):\n${out}")
endif()
set(html ${BUILD}/docs/html)
foreach(check
        "classCFgnReader.html|A reader of one file pair."
        "classCFgnReader.html|Opens the file pair and reads the first object."
        "fgn__types_8h.html|a variant taking a Z coordinate was called"
        "classMIFWriter.html|kDefaultCoordSys")
    string(REPLACE "|" ";" parts "${check}")
    list(GET parts 0 page)
    list(GET parts 1 text)
    if(NOT EXISTS ${html}/${page})
        message(FATAL_ERROR "the reference has no ${page}")
    endif()
    file(READ ${html}/${page} content)
    string(FIND "${content}" "${text}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${page} lacks \"${text}\"")
    endif()
endforeach()
message(STATUS "the API reference carries the headers' comments")
