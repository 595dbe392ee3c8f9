#include "app/zelphapp.h"
#include "platform/prompt.h"
#include "support/testprocess.h"

#include <gtest/gtest.h>

// The application's tests run inside the program's own application object, since a
// process holds one QApplication; this main stands in for the shared test main.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CZelphApp app(argc, argv);
    app.SetShowSplash(false);
    // Tests never reach the profile of the program itself.
    QApplication::setApplicationName(QStringLiteral("QuillmarTests"));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareTestProcess();
    ScriptedPrompts::setFailureHook([](const ScriptedPrompts::Asked& asked) {
        ADD_FAILURE() << "unexpected prompt: " << asked.text.toStdString();
    });
    return RUN_ALL_TESTS();
}
