# Fails when a file under src/ includes from a folder above its own layer, or from another
# folder of its own layer. Run: cmake -DSOURCE_DIR=<repository>/src -P checklayers.cmake
#
# The layers, lowest first (ARCHITECTURE.md draws them and says why). Each folder is a library
# that links only those below it, so that the linker refuses a call upward; this check says
# the same of an include, quickly and by name:
#   0 engine                                     connections, statements, the schema, migrations
#   1 records                                    accounts, login, money, receipts, the trail, backup
#   2 ui                                         shared screen parts: grid, prompts, add/modify steps
#   3 exchange                                   spreadsheets in and out; knows no table, no report
#   4 reports legacy                             report engine and statistics screens; the old file
#   5 users classes archive courses grades fees  the subjects' screens
#   6 app                                        login, main window, menu commands, startup
#   7 main.cpp
# A folder may include its own files and those of folders below it. Folders of one layer stand
# side by side: none includes another (a hand-off across subjects would be wired by app/).
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "checklayers.cmake needs -DSOURCE_DIR=<repository>/src")
endif()

set(layer_engine 0)
set(layer_records 1)
set(layer_ui 2)
set(layer_exchange 3)
set(layer_reports 4)
set(layer_legacy 4)
foreach(subject users classes archive courses grades fees)
    set(layer_${subject} 5)
endforeach()
set(layer_app 6)
set(layer_main.cpp 7)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(problems "")
foreach(source IN LISTS sources)
    string(REGEX REPLACE "/.*" "" folder "${source}")
    if(NOT DEFINED layer_${folder})
        list(APPEND problems "src/${source}: the folder ${folder}/ has no layer (add it to checklayers.cmake and ARCHITECTURE.md)")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(included MATCHES "\\.\\.")
            list(APPEND problems "src/${source}: includes \"${included}\" by a relative path")
            continue()
        endif()
        # Generated headers (ui_*.h, buildinfo.h) and the file's own folder carry no folder.
        if(NOT included MATCHES "/")
            continue()
        endif()
        string(REGEX REPLACE "/.*" "" target "${included}")
        if(target STREQUAL folder OR NOT DEFINED layer_${target})
            continue()
        endif()
        if(layer_${target} GREATER_EQUAL layer_${folder})
            list(APPEND problems
                 "src/${source}: includes ${included}, but ${folder}/ (layer ${layer_${folder}}) may not include ${target}/ (layer ${layer_${target}})")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
message(STATUS "${checked} files under src/ include only from lower layers")
