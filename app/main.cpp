#include "app/zelphapp.h"
#include "controls/messageboxprompts.h"
#include "resources/qtresources.h"

int main(int argc, char* argv[])
{
    CZelphApp app(argc, argv);
    InitQtResources();

    QMessageBoxPrompts prompts;
    SetPromptService(&prompts);

    // A start-up that fails still ends in order: the settings are saved.
    if (!app.InitInstance())
        return app.ExitInstance();
    const int result = app.exec();
    const int exitResult = app.ExitInstance();
    return result != 0 ? result : exitResult;
}
