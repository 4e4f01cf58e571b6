# Run by CPack after it has made the .deb: every other vorelin_*.deb in the output folder goes, so
# that `apt-get install ./build/package/vorelin_*.deb` names only the package just made, not one
# left there by an earlier commit's build (a development version is in the file's name).
set(made "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${file}" NAME)
    list(APPEND made "${name}")
endforeach()
file(GLOB debs LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}_*.deb")
foreach(deb IN LISTS debs)
    get_filename_component(name "${deb}" NAME)
    if(NOT name IN_LIST made)
        message(STATUS "CPack: removing the older package ${deb}")
        file(REMOVE "${deb}")
    endif()
endforeach()
