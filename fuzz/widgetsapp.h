#pragma once

// For the targets whose code shows widgets: one application for the whole run, off screen.

#include <QApplication>

// The offscreen platform's screen objects live until exit, held where the leak checker
// does not look.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}
