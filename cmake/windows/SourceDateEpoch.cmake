# vorelin_source_date_epoch(SOURCE_DIR OUT): the time the packages are dated with, in seconds since 1970:
# SOURCE_DATE_EPOCH when it is set, else the time of SOURCE_DIR's last commit, else (a tree without its
# history) the time of its newest changelog entry's file.
function(vorelin_source_date_epoch source_dir out)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(epoch STREQUAL "")
        execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
        if(failed OR NOT epoch MATCHES "^[0-9]+$")
            file(TIMESTAMP "${source_dir}/data/changelog" epoch "%s" UTC)
        endif()
    endif()
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()
