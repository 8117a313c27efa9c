// The main of every test suite: an isolated environment, then the lightest application object the
// suite needs (chosen by the suite's TAVREL_TEST_APPLICATION_* definition), then the tests.

#include "TestSupport/TavrelTest.h"

#if defined(TAVREL_TEST_APPLICATION_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(TAVREL_TEST_APPLICATION_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    TavrelTest::prepareEnvironment();
    ::testing::InitGoogleMock(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("TavrelTests"));
    TestApplication::setOrganizationName(QStringLiteral("Tavrel"));
    return RUN_ALL_TESTS();
}
