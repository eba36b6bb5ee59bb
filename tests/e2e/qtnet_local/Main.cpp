#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Qt's network and screen need an application object on the test's thread.
int main(int argc, char** argv) {
    pv::qt::ensureRuntimeFolder();
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
