# The version builds carry: the project's own for a release (HEAD tagged v<version>, or no git at all),
# and for every other commit of a checkout the project's version followed by the number of commits and
# the commit, e.g. 1.0.0+git312.g68e114c. The count grows with each commit, so a newer development
# package replaces an older one, and both sort after the release they follow.
# Windows wants four numbers of at most 65535 in a version resource: the project's three and that
# commit count (0 without git), so that Explorer, too, tells one build from the next.
set(VORELIN_VERSION ${PROJECT_VERSION})
set(vorelin_commits 0)
set(VORELIN_COMMIT "")
set(VORELIN_COMMIT_DATE "")

find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE vorelin_commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vorelin_git_failed)
    if(NOT vorelin_git_failed)
        execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match v${PROJECT_VERSION} HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE vorelin_not_release)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE vorelin_commits OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%aD HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE VORELIN_COMMIT_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(VORELIN_COMMIT ${vorelin_commit})
        if(vorelin_not_release)
            set(VORELIN_VERSION ${PROJECT_VERSION}+git${vorelin_commits}.g${vorelin_commit})
        endif()
        # Configure again when HEAD moves (a commit, a checkout), so that the version follows it.
        foreach(ref HEAD logs/HEAD)
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${ref}
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE vorelin_ref_path
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(EXISTS "${vorelin_ref_path}")
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vorelin_ref_path}")
            endif()
        endforeach()
    endif()
endif()
if(vorelin_commits GREATER 65535)
    set(vorelin_commits 65535)
endif()
set(VORELIN_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${vorelin_commits})
string(REPLACE "." "," VORELIN_VERSION4_COMMAS ${VORELIN_VERSION4})
message(STATUS "Vorelin version ${VORELIN_VERSION} (${VORELIN_VERSION4})")
