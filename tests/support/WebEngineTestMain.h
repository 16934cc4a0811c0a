#pragma once

#include "app/Program.h"

#include <QApplication>
#include <QtTest>

// main() for tests of the real Qt WebEngine view. Chromium resolves no host name but the
// loopback ones, so no test traffic leaves the machine; "nonexistent.test" stands for a host
// that does not resolve.
#define VELMORA_WEBENGINE_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char** argv) {                                                              \
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",                                                      \
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +                                            \
                    " --host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE "        \
                    "127.0.0.1\"");                                                                \
        velmora::program::prepareEnvironment();                                                    \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
