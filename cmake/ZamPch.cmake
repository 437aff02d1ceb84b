# Precompiled headers: the Qt, GoogleTest and standard headers nearly every file reads are parsed once per build
# folder and shared by every target whose compile flags match. Even in batches (ZamUnity.cmake) those headers were
# a large part of each compile, and most test programs are a single batch, so a header set of their own would cost
# as much as it saves: two shared sets are built instead, one at the flags of the libraries and programs, one at the
# flags of the test folder (which compiles its own code without optimisation, tests/CMakeLists.txt).
#
# A precompiled header is valid only at the flags it was made with (optimisation, position-independent code,
# sanitizers), so each set is made inside the folder whose flags its users have. Files that include X11 are compiled
# without it: X11's macros (None, Bool, Status) must not meet Qt's headers, and they are already compiled apart.
option(ZAM_PCH "Share precompiled Qt and standard headers between targets" ON)

set(ZAM_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <thread> <unordered_map> <utility> <vector>
    <QAction> <QApplication> <QByteArray> <QCheckBox> <QComboBox> <QCoreApplication> <QDateTime> <QDebug>
    <QDialog> <QDir> <QElapsedTimer> <QEvent> <QFile> <QFileInfo> <QGuiApplication> <QHash> <QHBoxLayout> <QImage>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QList> <QMap> <QMenu>
    <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer> <QProcess> <QPushButton> <QRegularExpression> <QScreen>
    <QSet> <QStackedWidget> <QString> <QStringList> <QTimer> <QToolButton> <QTreeWidget> <QUrl> <QVBoxLayout>
    <QWidget>)
set(ZAM_PCH_TEST_HEADERS ${ZAM_PCH_HEADERS} <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest>)

# Makes the shared header set NAME in the calling folder, at that folder's flags:
#   zam_pch_set(name HEADERS <h>... LIBS <targets whose include folders the headers need>...
#               INCLUDES_OF <targets whose include folders alone it takes>...)
# Qt's test library is taken by its include folders alone: it defines the folder of each program that links it
# (QT_TESTCASE_BUILDDIR), and a macro defined differently in the header set and in a program makes the set unusable.
function(zam_pch_set name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;INCLUDES_OF" ${ARGN})
    if(NOT ZAM_PCH)
        return()
    endif()
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    if(NOT EXISTS ${stub})
        file(WRITE ${stub} "// The precompiled header set's own translation unit.\n")
    endif()
    add_library(${name} OBJECT ${stub})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    foreach(lib IN LISTS ARG_INCLUDES_OF)
        target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    list(TRANSFORM ARG_HEADERS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# Gives every C++ target the shared set made in its part of the tree: zam_pch_tests under tests/, zam_pch_main
# elsewhere. Called once, after every target exists.
function(zam_pch_share)
    if(NOT ZAM_PCH)
        return()
    endif()
    zam_unity_targets(targets ${PROJECT_SOURCE_DIR})
    foreach(t IN LISTS targets)
        if(t MATCHES "^zam_pch_")
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(srcs ${t} SOURCES)
        if(NOT srcs MATCHES "\\.(cpp|cc|cxx)(;|$)")
            continue()
        endif()
        # The set is made at Qt's flags (position-independent code, default visibility) and its headers refer to
        # Qt's version tag: a target that links no Qt (directly or through our libraries), or a library that hides
        # its symbols, compiles without it.
        get_target_property(libs ${t} LINK_LIBRARIES)
        get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
        if(NOT libs MATCHES "(^|;)(Qt6::|zam_)" OR visibility)
            continue()
        endif()
        get_target_property(dir ${t} SOURCE_DIR)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
        if(rel MATCHES "^tests(/|$)")
            set(owner zam_pch_tests)
        else()
            set(owner zam_pch_main)
        endif()
        if(TARGET ${owner})
            target_precompile_headers(${t} REUSE_FROM ${owner})
        endif()
    endforeach()
endfunction()
