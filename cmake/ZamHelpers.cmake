# Adds each listed folder that has a CMakeLists.txt, so layers without code yet need no stub.
function(zam_add_subdirs)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# Removes from the list in VAR the files under FOLDER's own "tools" subfolder (generators and helpers, not library
# code). Only the part of the path below FOLDER counts: a checkout that lies in a folder named "tools" builds too.
function(zam_drop_tools var folder)
    set(kept)
    foreach(f IN LISTS ${var})
        file(RELATIVE_PATH rel ${folder} ${f})
        if(NOT rel MATCHES "^tools/")
            list(APPEND kept ${f})
        endif()
    endforeach()
    set(${var} ${kept} PARENT_SCOPE)
endfunction()

# A layer library made of every source under its folder.
#   zam_add_layer(name FOLDER dir LIBS ...)
function(zam_add_layer name)
    cmake_parse_arguments(ARG "" "FOLDER" "LIBS;PRIVATE_LIBS;EXCLUDE_FOLDERS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp ${ARG_FOLDER}/*.h)
    # Files under a "tools" subfolder are generators and helpers, not part of the library.
    zam_drop_tools(srcs ${ARG_FOLDER})
    # Subfolders that are targets of their own (EXCLUDE_FOLDERS, relative to FOLDER) stay out of this one.
    foreach(ex IN LISTS ARG_EXCLUDE_FOLDERS)
        set(kept)
        foreach(f IN LISTS srcs)
            string(FIND "${f}" "${ARG_FOLDER}/${ex}/" at)
            if(NOT at EQUAL 0)
                list(APPEND kept ${f})
            endif()
        endforeach()
        set(srcs ${kept})
    endforeach()
    if(NOT srcs)
        # A layer without code yet: nothing to build, nothing to link.
        return()
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# One line per test program: zam_add_test(name SOURCES a.cpp b.cpp LIBS zam_base ...)
# Tests share one main that owns a QApplication on the offscreen platform.
function(zam_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # Sanitized programs run several times slower; their limit grows with them so that only a hang reaches it.
    if(ZAM_ASAN OR ZAM_TSAN OR ZAM_UBSAN)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zam_test_main ${ARG_LIBS})
    set(props TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZAM_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZAM_BUILD_DIR=${PROJECT_BINARY_DIR}"
            ${props})
endfunction()
