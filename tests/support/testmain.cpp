#include "controls/messageboxprompts.h"
#include "testprocess.h"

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
    testsupport::PrepareTestProcess();
    // As in the program: a box nobody scripted shows, where a test can see and answer it.
    QMessageBoxPrompts prompts;
    SetPromptService(&prompts);
    // A box nobody scripted fails the test even where the exception it raises is swallowed
    // (inside an event sink, for instance).
    ScriptedPrompts::setFailureHook([](const ScriptedPrompts::Asked& asked) {
        ADD_FAILURE() << "unexpected prompt: " << asked.text.toStdString();
    });
    return RUN_ALL_TESTS();
}
