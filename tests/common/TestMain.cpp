#include <gtest/gtest.h>

#ifdef PQ47_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    // Keep tests away from the user's own settings.
    TestApplication::setOrganizationName("pq47-tests");
    return RUN_ALL_TESTS();
}
