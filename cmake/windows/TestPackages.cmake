# cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DOUT=folder -P TestPackages.cmake: the packages afresh in OUT, with
# nothing older beside them. Each commit names its packages anew, and the shipping step takes every
# package it finds there.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${OUT}" COMMAND_ERROR_IS_FATAL ANY)
