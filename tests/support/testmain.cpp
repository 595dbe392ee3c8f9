#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a QApplication so widget tests and Qt codecs work alike.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvalline"));
    QApplication::setApplicationName(QStringLiteral("QuillmarTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
