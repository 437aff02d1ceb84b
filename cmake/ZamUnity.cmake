# Unity builds: each target's sources are compiled a few at a time in one compiler run, so Qt's headers are parsed
# once per batch instead of once per file. Parsing them was most of every file's compile time, and the build the
# longest step of the test command on a 2-core machine.
option(ZAM_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
if(ZAM_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# X11's headers define macros such as None, Bool and Status that break every Qt header read after them, so a file
# that includes X11 (directly or through one of our headers) is compiled on its own and without the shared
# precompiled headers (ZamPch.cmake). Called once, after every target exists.
function(zam_keep_x11_apart)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
        ${PROJECT_SOURCE_DIR}/apps/*.h ${PROJECT_SOURCE_DIR}/apps/*.cpp
        ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp)
    # Headers of ours that reach X11, found until no new one turns up (a header may include another of them).
    set(pattern "#[ \t]*include[ \t]*[<\"](X11/|xcb/)")
    set(x11_files)
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(f IN LISTS files)
            if(f IN_LIST x11_files)
                continue()
            endif()
            file(STRINGS ${f} hits REGEX "${pattern}")
            if(hits)
                list(APPEND x11_files ${f})
                get_filename_component(base ${f} NAME)
                if(base MATCHES "\\.h$")
                    string(REPLACE "." "\\." base_re "${base}")
                    set(pattern "${pattern}|#[ \t]*include[ \t]*[<\"]([^>\"]*/)?${base_re}[>\"]")
                    set(changed TRUE)
                endif()
            endif()
        endforeach()
    endwhile()
    set(x11_sources)
    foreach(f IN LISTS x11_files)
        if(f MATCHES "\\.cpp$")
            list(APPEND x11_sources ${f})
        endif()
    endforeach()
    zam_unity_targets(targets ${PROJECT_SOURCE_DIR})
    foreach(t IN LISTS targets)
        get_target_property(srcs ${t} SOURCES)
        get_target_property(dir ${t} SOURCE_DIR)
        if(NOT srcs)
            continue()
        endif()
        foreach(s IN LISTS srcs)
            get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
            if(abs IN_LIST x11_sources)
                set_source_files_properties(${abs} TARGET_DIRECTORY ${t}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()

# Every buildsystem target under DIR, subdirectories included.
function(zam_unity_targets var dir)
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        zam_unity_targets(more ${sub})
        list(APPEND own ${more})
    endforeach()
    set(${var} ${own} PARENT_SCOPE)
endfunction()
