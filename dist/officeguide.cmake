# Writes the README's instructions for the office (its section "给办公室的说明", up to the
# next section) as the text file installed with the package, so that they are written once.
# Run: cmake -DREADME=<repository>/README.md -DOUTPUT=<file> -P officeguide.cmake
if(NOT README OR NOT OUTPUT)
    message(FATAL_ERROR "officeguide.cmake needs -DREADME=<README.md> -DOUTPUT=<file>")
endif()

set(heading "## 给办公室的说明\n")
file(READ ${README} text)
string(FIND "${text}" "\n${heading}" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no section \"${heading}\"")
endif()
string(LENGTH "\n${heading}" skipped)
math(EXPR start "${start} + ${skipped}")
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "\n## " end)
if(NOT end EQUAL -1)
    string(SUBSTRING "${text}" 0 ${end} text)
endif()
# Its subsections become the file's sections.
string(REPLACE "\n### " "\n## " text "${text}")
string(STRIP "${text}" text)
file(WRITE ${OUTPUT} "# Morvane 学籍管理：给办公室的说明\n\n${text}\n")
