# Installs the library, its public headers, a CMake package giving
# mifdriver::mifdriver (and mifdriver::crs, the coordinate-system library,
# when it is built), and a pkg-config file for each library.
include(CMakePackageConfigHelpers)

set(MIFDRIVER_INSTALLED_TARGETS mifdriver)
if(TARGET mifdriver_crs)
    list(APPEND MIFDRIVER_INSTALLED_TARGETS mifdriver_crs)
endif()
install(TARGETS ${MIFDRIVER_INSTALLED_TARGETS}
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

# The .pc lies in LIBDIR/pkgconfig: the way up to the prefix has as many
# steps as LIBDIR has folders (two for lib/x86_64-linux-gnu).
set(MIFDRIVER_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(MIFDRIVER_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(MIFDRIVER_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    file(RELATIVE_PATH mifdriver_pc_to_prefix /prefix/${MIFDRIVER_PC_DIR} /prefix)
    string(REGEX REPLACE "/$" "" mifdriver_pc_to_prefix "${mifdriver_pc_to_prefix}")
    set(MIFDRIVER_PC_PREFIX "\${pcfiledir}/${mifdriver_pc_to_prefix}")
    set(MIFDRIVER_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(MIFDRIVER_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(MIFDRIVER_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/mifdriver.pc.in ${PROJECT_BINARY_DIR}/mifdriver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mifdriver.pc DESTINATION ${MIFDRIVER_PC_DIR})
if(TARGET mifdriver_crs)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/mifdriver-crs.pc.in
        ${PROJECT_BINARY_DIR}/mifdriver-crs.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/mifdriver-crs.pc DESTINATION ${MIFDRIVER_PC_DIR})
endif()
