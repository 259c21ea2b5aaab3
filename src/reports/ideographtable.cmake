# Writes the radicals of Unicode's EquivalentUnifiedIdeograph.txt as a C++ table.
#   cmake -DINPUT=EquivalentUnifiedIdeograph.txt -DOUTPUT=equivalentideographs.h -P ideographtable.cmake
# Only the two radical blocks are kept (CJK Radicals Supplement U+2E80-U+2EFF and Kangxi
# Radicals U+2F00-U+2FDF); ranges such as "2E8C..2E8D ; 5C0F" give one entry per radical.

if(NOT INPUT OR NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DINPUT=<data file> -DOUTPUT=<header> -P ideographtable.cmake")
endif()

file(STRINGS "${INPUT}" lines REGEX "^[0-9A-Fa-f]")
set(entries "")
set(count 0)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([0-9A-Fa-f]+)(\\.\\.([0-9A-Fa-f]+))?[ \t]*;[ \t]*([0-9A-Fa-f]+)")
        message(FATAL_ERROR "${INPUT}: line not understood: ${line}")
    endif()
    set(last "${CMAKE_MATCH_3}")
    if(last STREQUAL "")
        set(last "${CMAKE_MATCH_1}")
    endif()
    math(EXPR first "0x${CMAKE_MATCH_1}")
    math(EXPR last "0x${last}")
    math(EXPR ideograph "0x${CMAKE_MATCH_4}" OUTPUT_FORMAT HEXADECIMAL)
    foreach(radical RANGE ${first} ${last})
        if(radical GREATER_EQUAL 11904 AND radical LESS_EQUAL 12255) # U+2E80..U+2FDF
            math(EXPR hex "${radical}" OUTPUT_FORMAT HEXADECIMAL)
            string(APPEND entries "    {${hex}, ${ideograph}},\n")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${INPUT}: no radical found")
endif()

file(WRITE "${OUTPUT}"
"// Generated from ${INPUT} by ideographtable.cmake; do not edit.
#pragma once

namespace reports::generated {

struct EquivalentIdeograph
{
    char32_t radical;
    char32_t ideograph;
};

// ${count} radicals, in code point order.
inline constexpr EquivalentIdeograph EquivalentIdeographs[] = {
${entries}};

} // namespace reports::generated
")
