# The API reference: `cmake --build build --target docs` runs Doxygen over the
# installed headers into build/docs/html. Their comments are plain "//" lines,
# which doxygen_filter.awk turns into documentation comments on the way in.
# Without Doxygen the target only says so.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    add_custom_target(docs
        COMMAND ${CMAKE_COMMAND} -E echo "docs: Doxygen was not found; no API reference built"
        VERBATIM)
    return()
endif()
find_program(MIFDRIVER_AWK NAMES awk gawk mawk)

set(DOXYGEN_PROJECT_NAME "mifdriver")
set(DOXYGEN_PROJECT_NUMBER "${PROJECT_VERSION}")
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/docs")
set(DOXYGEN_FILE_PATTERNS "*.h")
set(DOXYGEN_STRIP_FROM_PATH "${PROJECT_SOURCE_DIR}/include" "${PROJECT_BINARY_DIR}/include")
set(DOXYGEN_STRIP_FROM_INC_PATH "${PROJECT_SOURCE_DIR}/include" "${PROJECT_BINARY_DIR}/include")
set(DOXYGEN_INPUT_FILTER "${MIFDRIVER_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/doxygen_filter.awk")
set(DOXYGEN_FILTER_SOURCE_FILES YES)
set(DOXYGEN_EXTRACT_ALL YES)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_SHOW_INCLUDE_FILES YES)
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "MIFDRIVER_API=" "MIFDRIVER_LOCAL=")
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED NO)

doxygen_add_docs(docs
    ${PROJECT_SOURCE_DIR}/include/mifdriver
    ${PROJECT_BINARY_DIR}/include/mifdriver/version.h
    COMMENT "API reference of the installed headers, in ${PROJECT_BINARY_DIR}/docs/html")
