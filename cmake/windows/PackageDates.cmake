# Run by CPack once everything is installed into its staging folder, before each package is made: every
# file and folder gets the commit's time, so that the zip and the installer, which both record file
# times, come out the same from every build of one commit.
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
vorelin_source_date_epoch("${CPACK_VORELIN_SOURCE_DIR}" epoch)
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(APPEND staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
execute_process(COMMAND touch -h -d @${epoch} ${staged} COMMAND_ERROR_IS_FATAL ANY)
