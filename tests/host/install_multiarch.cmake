# Configures, builds and installs the project with a multiarch LIBDIR into
# STAGE (library, headers, packages, and mifkit when TOOLS), without tests.
# Inputs: SOURCE BUILD STAGE LIBDIR CXX BUILD_TYPE CXX_FLAGS SANITIZE TOOLS.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${STAGE})
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD}
    -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DMIFDRIVER_SANITIZE=${SANITIZE}"
    -DCMAKE_INSTALL_LIBDIR=${LIBDIR}
    -DMIFDRIVER_BUILD_TESTS=OFF
    -DMIFDRIVER_BUILD_TOOLS=${TOOLS})
run(${CMAKE_COMMAND} --build ${BUILD} -j2)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE})
if(NOT EXISTS ${STAGE}/${LIBDIR}/pkgconfig/mifdriver.pc)
    message(FATAL_ERROR "no ${LIBDIR}/pkgconfig/mifdriver.pc in ${STAGE}")
endif()
