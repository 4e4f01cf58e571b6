# Per-target settings shared by every target of the project; nothing here is global.
function(vorelin_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF AUTOMOC ON)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
endfunction()

# A GoogleTest executable registered with CTest; ARGN are the libraries it links.
function(vorelin_gtest name source)
    add_executable(${name} ${source})
    vorelin_target_defaults(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARGN})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()

# A Qt Test executable registered with CTest, run on the offscreen platform.
function(vorelin_qtest name source)
    add_executable(${name} ${source})
    vorelin_target_defaults(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARGN})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
