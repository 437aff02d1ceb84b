# The compiler, chosen before project() so that a new build folder picks it up.
#
# Clang compiles this tree in about half the time GCC takes (the test programs' large bodies most of all), and its
# precompiled headers are read lazily, so sharing one header set across targets pays even for small ones. A compiler
# given on the command line (CMAKE_CXX_COMPILER, CC/CXX) or already in the cache is kept.
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
    find_program(ZAM_CLANGXX NAMES clang++)
    find_program(ZAM_CLANG NAMES clang)
    if(ZAM_CLANGXX AND ZAM_CLANG)
        set(CMAKE_CXX_COMPILER ${ZAM_CLANGXX} CACHE FILEPATH "C++ compiler")
        if(NOT CMAKE_C_COMPILER AND NOT DEFINED ENV{CC})
            set(CMAKE_C_COMPILER ${ZAM_CLANG} CACHE FILEPATH "C compiler")
        endif()
    endif()
endif()
