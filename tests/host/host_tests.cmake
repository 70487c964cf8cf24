# The host tests: a separate project built only against an installed package,
# through find_package(mifdriver) and through pkg-config, for two layouts of
# the install: this build's own (default LIBDIR), and a Debian multiarch one
# (lib/<triplet>) made by a second build of the project that has no tests.
# Each installed mifkit must run without LD_LIBRARY_PATH.
find_program(MIFDRIVER_PKG_CONFIG pkg-config)

# Tests host.LAYOUT.*: configure, build and run the consumer against STAGE,
# check the pkg-config flags, and run the installed mifkit. INSTALLED names
# the fixture that provides the install.
function(mifdriver_host_tests layout stage libdir installed)
    set(build ${PROJECT_BINARY_DIR}/host-${layout})
    # The same compiler as the library: sanitizer runtimes of different compilers do not mix.
    add_test(NAME host.${layout}.configure
        COMMAND ${CMAKE_COMMAND}
            -S ${CMAKE_CURRENT_FUNCTION_LIST_DIR} -B ${build}
            -DCMAKE_PREFIX_PATH=${stage}
            -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
            "-DMIFDRIVER_SANITIZE=${MIFDRIVER_SANITIZE}"
            -DMIFDRIVER_EXPECT_CRS=$<BOOL:$<TARGET_EXISTS:mifdriver_crs>>)
    add_test(NAME host.${layout}.build COMMAND ${CMAKE_COMMAND} --build ${build})
    add_test(NAME host.${layout}.run COMMAND ${build}/host_test)
    if(TARGET mifdriver_crs)
        add_test(NAME host.${layout}.crs_run COMMAND ${build}/host_crs_test)
        set_tests_properties(host.${layout}.crs_run PROPERTIES FIXTURES_REQUIRED host_${layout}_built)
    endif()
    set_tests_properties(host.${layout}.configure PROPERTIES
        FIXTURES_REQUIRED ${installed} FIXTURES_SETUP host_${layout}_configured)
    set_tests_properties(host.${layout}.build PROPERTIES
        FIXTURES_REQUIRED host_${layout}_configured FIXTURES_SETUP host_${layout}_built)
    set_tests_properties(host.${layout}.run PROPERTIES FIXTURES_REQUIRED host_${layout}_built)

    # The installed pkg-config file, as found next to the library: its flags
    # must name the staged headers and library, and build and run the host.
    if(MIFDRIVER_PKG_CONFIG)
        add_test(NAME host.${layout}.pkgconfig
            COMMAND ${CMAKE_COMMAND}
                -DPKG_CONFIG=${MIFDRIVER_PKG_CONFIG}
                -DSTAGE=${stage}
                -DLIBDIR=${libdir}
                -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
                -DCXX=${CMAKE_CXX_COMPILER}
                -DSANITIZE=${MIFDRIVER_SANITIZE}
                -DSOURCE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/host_test.cpp
                -DWORK=${PROJECT_BINARY_DIR}/host-${layout}-pkgconfig
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_pkgconfig.cmake)
        set_tests_properties(host.${layout}.pkgconfig PROPERTIES FIXTURES_REQUIRED ${installed})
        if(TARGET mifdriver_crs)
            add_test(NAME host.${layout}.crs_pkgconfig
                COMMAND ${CMAKE_COMMAND}
                    -DPKG_CONFIG=${MIFDRIVER_PKG_CONFIG}
                    -DPACKAGE=mifdriver-crs
                    -DLIBRARY=mifdriver_crs
                    -DSTAGE=${stage}
                    -DLIBDIR=${libdir}
                    -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
                    -DCXX=${CMAKE_CXX_COMPILER}
                    -DSANITIZE=${MIFDRIVER_SANITIZE}
                    -DSOURCE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/host_crs_test.cpp
                    -DWORK=${PROJECT_BINARY_DIR}/host-${layout}-crs-pkgconfig
                    -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_pkgconfig.cmake)
            set_tests_properties(host.${layout}.crs_pkgconfig PROPERTIES
                FIXTURES_REQUIRED ${installed})
        endif()
    endif()

    # The programs of examples/, built against the install as a host builds
    # them, through the CMake package and through pkg-config.
    foreach(find package pkg-config)
        if(find STREQUAL "pkg-config" AND NOT MIFDRIVER_PKG_CONFIG)
            continue()
        endif()
        add_test(NAME host.${layout}.examples.${find}
            COMMAND ${CMAKE_COMMAND}
                -DSOURCE=${PROJECT_SOURCE_DIR}/examples
                -DFIND=${find}
                -DSTAGE=${stage}
                -DLIBDIR=${libdir}
                -DCXX=${CMAKE_CXX_COMPILER}
                -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
                "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
                -DSANITIZE=${MIFDRIVER_SANITIZE}
                -DWORK=${PROJECT_BINARY_DIR}/host-${layout}-examples-${find}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_examples.cmake)
        set_tests_properties(host.${layout}.examples.${find} PROPERTIES
            FIXTURES_REQUIRED ${installed})
    endforeach()

    # The installed tool runs from its prefix, with no library path set.
    if(TARGET mifkit)
        add_test(NAME host.${layout}.mifkit
            COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${stage}/bin/mifkit --version)
        set_tests_properties(host.${layout}.mifkit PROPERTIES
            FIXTURES_REQUIRED ${installed} PASS_REGULAR_EXPRESSION "^mifkit \\(mifdriver\\) ")
    endif()
endfunction()

# This build, installed as it is.
set(MIFDRIVER_STAGE ${PROJECT_BINARY_DIR}/stage)
add_test(NAME host.install
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${MIFDRIVER_STAGE})
set_tests_properties(host.install PROPERTIES FIXTURES_SETUP host_installed)
mifdriver_host_tests(default ${MIFDRIVER_STAGE} ${CMAKE_INSTALL_LIBDIR} host_installed)

# A multiarch install of the same sources: library and tool only.
set(MIFDRIVER_MULTIARCH_LIBDIR lib/x86_64-linux-gnu)
set(MIFDRIVER_MULTIARCH_BUILD ${PROJECT_BINARY_DIR}/multiarch-build)
set(MIFDRIVER_MULTIARCH_STAGE ${PROJECT_BINARY_DIR}/stage-multiarch)
add_test(NAME host.multiarch.install
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE=${PROJECT_SOURCE_DIR}
        -DBUILD=${MIFDRIVER_MULTIARCH_BUILD}
        -DSTAGE=${MIFDRIVER_MULTIARCH_STAGE}
        -DLIBDIR=${MIFDRIVER_MULTIARCH_LIBDIR}
        -DCXX=${CMAKE_CXX_COMPILER}
        -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
        "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DSANITIZE=${MIFDRIVER_SANITIZE}"
        -DTOOLS=$<BOOL:$<TARGET_EXISTS:mifkit>>
        -P ${CMAKE_CURRENT_LIST_DIR}/install_multiarch.cmake)
set_tests_properties(host.multiarch.install PROPERTIES
    FIXTURES_SETUP host_multiarch_installed TIMEOUT 1500)
mifdriver_host_tests(multiarch ${MIFDRIVER_MULTIARCH_STAGE} ${MIFDRIVER_MULTIARCH_LIBDIR}
                     host_multiarch_installed)

# The shared library exports the interface classes and nothing of its internals.
add_test(NAME library.exports
    COMMAND ${CMAKE_COMMAND}
        -DNM=${CMAKE_NM}
        -DLIBRARY=$<TARGET_FILE:mifdriver>
        -DHEADERS=${PROJECT_SOURCE_DIR}/include/mifdriver
        -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)

# The core library needs nothing but the C and C++ runtimes; PROJ belongs to
# the coordinate-system library only.
add_test(NAME library.dependencies
    COMMAND ${CMAKE_COMMAND}
        -DLIBRARY=$<TARGET_FILE:mifdriver>
        -DSANITIZE=${MIFDRIVER_SANITIZE}
        -P ${CMAKE_CURRENT_LIST_DIR}/check_dependencies.cmake)
