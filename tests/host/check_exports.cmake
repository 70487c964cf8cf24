# Lists the dynamic symbols that LIBRARY defines and fails when one of them
# belongs to the library's internals (runtime, parser, platform layer) rather
# than to the exported interface classes, and when one of the exported classes
# of the public headers lacks its vtable or type information.
# Inputs: NM LIBRARY HEADERS (the directory of the public headers).
cmake_minimum_required(VERSION 3.25)
execute_process(
    COMMAND ${NM} -D --defined-only -C ${LIBRARY}
    OUTPUT_VARIABLE symbols
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()

# Names of internal code: runtime entry points and their families, parse
# records and parser functions, the internal namespaces, platform stand-ins.
set(internal_pattern
    "(^|[^A-Za-z0-9_])(F_[A-Za-z]|SQ_|RE_|mif_|mid_|zev|mifdriver::(platform|charsets|detail)::|GetModuleHandleA|LoadStringA|GetPrivateProfileStringA)")

string(REPLACE "\n" ";" lines "${symbols}")
set(leaks "")
foreach(line IN LISTS lines)
    # "address type name", the name possibly holding spaces once demangled.
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.*)$")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "${internal_pattern}")
            string(APPEND leaks "  ${name}\n")
        endif()
    endif()
endforeach()
if(leaks)
    message(FATAL_ERROR "internal symbols are exported from ${LIBRARY}:\n${leaks}")
endif()

# Every exported class keeps its vtable and type information in the library.
file(GLOB headers ${HEADERS}/*.h)
set(classes "")
foreach(header IN LISTS headers)
    file(STRINGS ${header} declarations REGEX "^class MIFDRIVER_API [A-Za-z0-9_]+")
    foreach(declaration IN LISTS declarations)
        string(REGEX REPLACE "^class MIFDRIVER_API ([A-Za-z0-9_]+).*" "\\1" class "${declaration}")
        list(APPEND classes ${class})
    endforeach()
endforeach()
if(NOT classes)
    message(FATAL_ERROR "no exported classes found in ${HEADERS}")
endif()
foreach(class IN LISTS classes)
    foreach(expected "vtable for ${class}\n" "typeinfo for ${class}\n")
        string(FIND "${symbols}" "${expected}" at)
        if(at EQUAL -1)
            string(STRIP "${expected}" expected)
            message(FATAL_ERROR "${LIBRARY} does not export ${expected}")
        endif()
    endforeach()
endforeach()
