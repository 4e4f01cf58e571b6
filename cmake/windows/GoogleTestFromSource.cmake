# GoogleTest built from source with the cross compiler (Debian ships it as /usr/src/googletest), as the
# same GTest::gtest_main target that find_package(GTest) gives a native build.
set(VORELIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build with the cross compiler")
if(NOT EXISTS "${VORELIN_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${VORELIN_GOOGLETEST_SOURCE}: install Debian's "
                        "googletest package or set VORELIN_GOOGLETEST_SOURCE")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${VORELIN_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
