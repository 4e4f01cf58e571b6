# Run by CPack once everything is installed into its staging folder, before each package is made, so
# that every build of one commit gives the same bytes: every file and folder gets the commit's time
# (the installer records file times), and the installer takes its files in name order, not in the
# order the file system happens to list them (see NsisTemplate.cmake). The zip is written afresh in
# name order once CPack has made it (PackageZip.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
vorelin_source_date_epoch("${CPACK_VORELIN_SOURCE_DIR}" epoch)
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE "${staging}" "${staging}/*")
list(SORT staged)
execute_process(COMMAND touch -h -d @${epoch} "${staging}" ${staged} WORKING_DIRECTORY "${staging}"
    COMMAND_ERROR_IS_FATAL ANY)

set(files "")
set(folder "")
foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${staging}/${path}")
        continue()
    endif()
    get_filename_component(parent "${path}" DIRECTORY)
    if(NOT parent STREQUAL folder OR files STREQUAL "")
        set(out "$INSTDIR")
        if(parent)
            string(REPLACE "/" "\\" parent_windows "${parent}")
            string(APPEND out "\\${parent_windows}")
        endif()
        string(APPEND files "  SetOutPath \"${out}\"\n")
        set(folder "${parent}")
    endif()
    string(APPEND files "  File \"${staging}/${path}\"\n")
endforeach()
string(APPEND files "  SetOutPath \"$INSTDIR\"\n")
file(WRITE "${staging}-files.nsh" "${files}")
