# Installs the library, its public headers, a CMake package giving
# mifdriver::mifdriver, and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS mifdriver
    EXPORT mifdriverTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/mifdriver
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/mifdriver/version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mifdriver)

set(MIFDRIVER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mifdriver)
install(EXPORT mifdriverTargets
    NAMESPACE mifdriver::
    DESTINATION ${MIFDRIVER_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/mifdriverConfig.cmake.in
    ${PROJECT_BINARY_DIR}/mifdriverConfig.cmake
    INSTALL_DESTINATION ${MIFDRIVER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mifdriverConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/mifdriverConfig.cmake
    ${PROJECT_BINARY_DIR}/mifdriverConfigVersion.cmake
    DESTINATION ${MIFDRIVER_CMAKE_DIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/mifdriver.pc.in ${PROJECT_BINARY_DIR}/mifdriver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mifdriver.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
