#pragma once

// For the targets that read pictures or draw texts without widgets: one application for the
// whole run, off screen.

#include <QGuiApplication>

// The offscreen platform's screen objects live until exit, held where the leak checker
// does not look.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}
