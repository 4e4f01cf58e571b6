# Run by CPack after each package is made: the zip written again in name order, dated from the commit,
# with no owner or access times (CPack's keeps the order the file system lists its staging folder in).
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
vorelin_source_date_epoch("${CPACK_VORELIN_SOURCE_DIR}" epoch)
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND "${CPACK_VORELIN_PYTHON}" "${CPACK_VORELIN_SOURCE_DIR}/tools/windows/sorted-zip.py"
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" "${zip}" ${epoch} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
