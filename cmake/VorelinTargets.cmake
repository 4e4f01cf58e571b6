# Per-target settings shared by every target of the project; nothing here is global.

# Sanitizers go on each of our targets, never on CMAKE_CXX_FLAGS, so that the libraries we link from
# Debian stay as they are and only our code is instrumented.
set(VORELIN_SANITIZE "" CACHE STRING "Sanitizers for every target of the project, e.g. address,undefined")

function(vorelin_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF AUTOMOC ON)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
    if(VORELIN_SANITIZE)
        # A finding must fail the test that met it, not scroll past in its output.
        target_compile_options(${target} PRIVATE -fsanitize=${VORELIN_SANITIZE} -fno-sanitize-recover=all
            -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=${VORELIN_SANITIZE})
    endif()
endfunction()

# The labels that the test presets select by; a test carries one or more of them.
set(VORELIN_TEST_LABELS unit pty window drill fuzz e2e package firmware)

function(vorelin_test_labels name)
    foreach(label IN LISTS ARGN)
        if(NOT label IN_LIST VORELIN_TEST_LABELS)
            message(FATAL_ERROR "test ${name}: unknown label '${label}'; use one of: ${VORELIN_TEST_LABELS}")
        endif()
    endforeach()
    set_tests_properties(${name} PROPERTIES LABELS "${ARGN}")
endfunction()

# A test without LABELS still builds: it is labelled by what it links, pty when it opens real ptys
# through the test support, unit otherwise, so that it runs in the quick loop either way.
function(vorelin_default_labels out)
    set(label unit)
    if(vorelin_test_support IN_LIST ARGN OR vorelin_pty IN_LIST ARGN)
        set(label pty)
    endif()
    set(${out} ${label} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest:
#   vorelin_gtest(name source [library...] [LABELS label...])
# LABELS comes last: everything after it is taken as a label.
function(vorelin_gtest name source)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "LABELS")
    add_executable(${name} ${source})
    vorelin_target_defaults(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest_main vorelin_test_common ${ARG_UNPARSED_ARGUMENTS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
    if(NOT ARG_LABELS)
        vorelin_default_labels(ARG_LABELS ${ARG_UNPARSED_ARGUMENTS})
    endif()
    vorelin_test_labels(${name} ${ARG_LABELS})
endfunction()

# A Qt Test executable registered with CTest, run on the offscreen platform; labelled window unless
# told otherwise: vorelin_qtest(name source [library...] [LABELS label...])
function(vorelin_qtest name source)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "LABELS")
    add_executable(${name} ${source})
    vorelin_target_defaults(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_UNPARSED_ARGUMENTS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(NOT ARG_LABELS)
        set(ARG_LABELS window)
    endif()
    vorelin_test_labels(${name} ${ARG_LABELS})
endfunction()
