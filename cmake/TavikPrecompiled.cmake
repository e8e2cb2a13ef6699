# Precompiled headers: the Qt and standard headers most of the project's files include are
# parsed once per build instead of once per file. The app library has its own; the test-support
# library has one with QtTest on top, which every test executable reuses (same flags); the host
# library has one that its program and the widget gallery reuse. (The app's own is built with
# TAVIK_APP_BUILD defined, and GCC refuses a header built with a macro the user lacks.)

# Qt Core and the standard library: the app's layers below the widgets (app/CMakeLists.txt).
set(TAVIK_PCH_CORE_HEADERS
  <algorithm> <functional> <memory> <optional>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFileInfo> <QHash> <QList>
  <QMetaObject> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)

# With the GUI: the rest of the app, and everything that reuses its header.
set(TAVIK_PCH_HEADERS ${TAVIK_PCH_CORE_HEADERS}
  <QApplication> <QColor> <QEvent> <QFontMetricsF> <QKeyEvent> <QMouseEvent> <QPainter>
  <QPainterPath> <QWidget> <QAbstractButton> <QBoxLayout> <QLabel> <QLineEdit> <QScrollArea>
  <QScrollBar>)

set(TAVIK_PCH_TEST_HEADERS ${TAVIK_PCH_HEADERS} <QTest> <QSignalSpy> <QTemporaryDir> <QProcess>)

# ccache caches files compiled with a precompiled header only when told to trust its defines and
# time macros; CMake adds -include for the header, which is what ccache expects.
if(TAVIK_CCACHE AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL TAVIK_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${TAVIK_CCACHE})
endif()

# Reuses `from`'s precompiled header in `target` (same compile flags). A program's sources include
# their own moc output (or have none), which leaves its target's moc file empty: that file is
# compiled without the header, whose loading would cost more than the whole file.
function(tavik_reuse_precompiled_headers target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
