# The host test: a separate project built only against the installed
# headers and shared library, found through find_package(mifdriver).
set(MIFDRIVER_STAGE ${PROJECT_BINARY_DIR}/stage)
set(MIFDRIVER_HOST_BUILD ${PROJECT_BINARY_DIR}/host-build)

add_test(NAME host.install
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${MIFDRIVER_STAGE})
# The same compiler as the library: sanitizer runtimes of different compilers do not mix.
add_test(NAME host.configure
    COMMAND ${CMAKE_COMMAND}
        -S ${CMAKE_CURRENT_LIST_DIR} -B ${MIFDRIVER_HOST_BUILD}
        -DCMAKE_PREFIX_PATH=${MIFDRIVER_STAGE}
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DMIFDRIVER_SANITIZE=${MIFDRIVER_SANITIZE}")
add_test(NAME host.build
    COMMAND ${CMAKE_COMMAND} --build ${MIFDRIVER_HOST_BUILD})
add_test(NAME host.run COMMAND ${MIFDRIVER_HOST_BUILD}/host_test)

set_tests_properties(host.install PROPERTIES FIXTURES_SETUP host_installed)
set_tests_properties(host.configure PROPERTIES
    FIXTURES_REQUIRED host_installed FIXTURES_SETUP host_configured)
set_tests_properties(host.build PROPERTIES
    FIXTURES_REQUIRED host_configured FIXTURES_SETUP host_built)
set_tests_properties(host.run PROPERTIES FIXTURES_REQUIRED host_built)

# The installed pkg-config file: its flags must name the staged headers and
# library, and build and run the host program on their own.
find_program(MIFDRIVER_PKG_CONFIG pkg-config)
if(MIFDRIVER_PKG_CONFIG)
    add_test(NAME host.pkgconfig
        COMMAND ${CMAKE_COMMAND}
            -DPKG_CONFIG=${MIFDRIVER_PKG_CONFIG}
            -DSTAGE=${MIFDRIVER_STAGE}
            -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
            -DCXX=${CMAKE_CXX_COMPILER}
            -DSANITIZE=${MIFDRIVER_SANITIZE}
            -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
            -DWORK=${PROJECT_BINARY_DIR}/host-pkgconfig
            -P ${CMAKE_CURRENT_LIST_DIR}/check_pkgconfig.cmake)
    set_tests_properties(host.pkgconfig PROPERTIES FIXTURES_REQUIRED host_installed)
endif()

# The shared library exports the interface classes and nothing of its internals.
add_test(NAME library.exports
    COMMAND ${CMAKE_COMMAND}
        -DNM=${CMAKE_NM}
        -DLIBRARY=$<TARGET_FILE:mifdriver>
        -DHEADERS=${PROJECT_SOURCE_DIR}/include/mifdriver
        -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
