# Precompiled headers: the Qt and standard headers most of the project's files include are
# parsed once per build instead of once per file. The app library has its own; the test-support
# library has one with QtTest on top, which every test executable reuses (same flags), and the
# smaller targets reuse the app's where their flags allow.

set(TAVIK_PCH_HEADERS
  <algorithm> <functional> <memory> <optional>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFileInfo> <QHash> <QList>
  <QMetaObject> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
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
