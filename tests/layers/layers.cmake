# The layer check of src/ (see src/layers.txt), as functions the check and its
# own test share.

# Reads the table into mifdriver_layers (the names, in order) and
# mifdriver_layer_<name> (what each may include), in the caller's scope. A
# line that is not "name: names...", or that names a layer not declared above
# it, stops with an error.
function(mifdriver_read_layers table)
    file(STRINGS "${table}" lines)
    set(names "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        if(NOT line MATCHES "^([a-z_]+):(.*)$")
            message(FATAL_ERROR "${table}: not a layer line: ${line}")
        endif()
        set(name "${CMAKE_MATCH_1}")
        separate_arguments(uses UNIX_COMMAND "${CMAKE_MATCH_2}")
        foreach(used IN LISTS uses)
            if(NOT used IN_LIST names)
                message(FATAL_ERROR "${table}: ${name} names ${used}, which is not declared above it")
            endif()
        endforeach()
        list(APPEND names "${name}")
        set(mifdriver_layer_${name} "${uses}" PARENT_SCOPE)
    endforeach()
    set(mifdriver_layers "${names}" PARENT_SCOPE)
endfunction()

# Sets out to the sorted list of faults of the tree under src: one
# "<file>: <layer> may not include <path>" per include of a layer its line
# does not name, one "<file>: <folder> is not a declared layer" per file in a
# folder the table lacks. Include lines in quotes and in angle brackets count;
# paths whose first part is neither a layer nor a folder of src are not looked at.
function(mifdriver_layer_faults src table out)
    get_filename_component(src "${src}" ABSOLUTE)
    mifdriver_read_layers("${table}")
    file(GLOB folders RELATIVE "${src}" LIST_DIRECTORIES true "${src}/*")
    set(faults "")
    set(checked 0)
    file(GLOB_RECURSE files RELATIVE "${src}" "${src}/*")
    foreach(file IN LISTS files)
        if(NOT file MATCHES "^([^/]+)/.*\\.(h|hh|hpp|c|cc|cpp|cxx|inc)$")
            continue()
        endif()
        set(layer "${CMAKE_MATCH_1}")
        if(NOT layer IN_LIST mifdriver_layers)
            list(APPEND faults "${file}: ${layer} is not a declared layer")
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${src}/${file}" includes
            REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+/[^\">]*[\">]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1"
                path "${line}")
            string(REGEX REPLACE "/.*$" "" used "${path}")
            if(used STREQUAL layer OR used STREQUAL "mifdriver")
                continue()
            endif()
            if(NOT used IN_LIST mifdriver_layers AND NOT used IN_LIST folders)
                continue() # a system header such as <sys/stat.h>
            endif()
            if(NOT used IN_LIST mifdriver_layer_${layer})
                list(APPEND faults "${file}: ${layer} may not include ${path}")
            endif()
        endforeach()
    endforeach()
    if(checked EQUAL 0)
        list(APPEND faults "${src}: no source file to check")
    endif()
    list(SORT faults)
    set(${out} "${faults}" PARENT_SCOPE)
endfunction()
