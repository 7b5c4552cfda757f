# Cross-builds Brimstow for 64-bit Windows on Debian: MinGW-w64 in its posix
# thread model (the one the Qt of scripts/qt-mingw.sh is built with), that Qt
# named by BRIMSTOW_QT_MINGW (the script's last line), and moc, rcc and uic
# from the host's Qt of the same version. Tests run under Wine.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake")

if(NOT BRIMSTOW_QT_MINGW)
  set(BRIMSTOW_QT_MINGW "$ENV{BRIMSTOW_QT_MINGW}")
endif()
if(NOT BRIMSTOW_QT_MINGW OR NOT EXISTS "${BRIMSTOW_QT_MINGW}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Qt for MinGW at '${BRIMSTOW_QT_MINGW}': set BRIMSTOW_QT_MINGW to the "
    "last line of scripts/qt-mingw.sh (scripts/test-windows.sh does it all)")
endif()
set(BRIMSTOW_QT_MINGW "${BRIMSTOW_QT_MINGW}" CACHE PATH "Qt for MinGW (scripts/qt-mingw.sh)")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${BRIMSTOW_QT_MINGW}")
set(CMAKE_PREFIX_PATH "${BRIMSTOW_QT_MINGW}")
set(QT_HOST_PATH /usr CACHE PATH "host Qt prefix")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "host Qt CMake packages")

# ctest runs each test through Wine, in the prefix its wine_session fixture makes.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
