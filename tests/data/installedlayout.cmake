# The program as installed finds its modules and helper program in the install layout's
# folders, where nothing of the build tree is beside it. Installs the build to a folder of its
# own, runs tst_modules beside the installed program (it loads each module and the helper
# through the program's own lookup), then has the installed program copy to a server that is
# not there, which it can only say with its server module.
# Run: cmake -DBUILD_DIR=<build> -DTEST_PROGRAM=<build>/tst_modules -DPREFIX=<folder> -P installedlayout.cmake
foreach(variable BUILD_DIR TEST_PROGRAM PREFIX)
    if(NOT ${variable})
        message(FATAL_ERROR "installedlayout.cmake needs -D${variable}=…")
    endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "cmake --install failed: ${said}")
endif()

# The user's own folders are left alone.
set(run ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${PREFIX}/data XDG_CONFIG_HOME=${PREFIX}/config
        XDG_CACHE_HOME=${PREFIX}/cache QT_QPA_PLATFORM=offscreen LANG=C.UTF-8)

file(COPY ${TEST_PROGRAM} DESTINATION ${PREFIX}/bin)
get_filename_component(test_name ${TEST_PROGRAM} NAME)
execute_process(COMMAND ${run} ${PREFIX}/bin/${test_name} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "${test_name} beside the installed program failed:\n${said}")
endif()

file(TOUCH ${PREFIX}/empty.db)
execute_process(COMMAND ${run} ${PREFIX}/bin/morvane --database ${PREFIX}/empty.db
                        --copy-to-server "host=${PREFIX}/no-server dbname=none connect_timeout=2"
                INPUT_FILE /dev/null OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT said MATCHES "无法连接数据库服务器")
    message(FATAL_ERROR "the installed program, copying to a server that is not there, said:\n${said}")
endif()

file(REMOVE_RECURSE ${PREFIX})
