#include "app/settingslists.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/merge/documentmerge.h"
#include "document/ui/qtdocumentdialogs.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "resources/qtresources.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvalline"));
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    InitQtResources();

    QMessageBoxPrompts prompts;
    SetPromptService(&prompts);
    // Every settings object is loaded before the document exists: the options choose its
    // first store.
    RunCommand([] { LoadAllSettings(); });
    InstallJobFileStore();
    InstallSqlStore();
    InstallMergeEngine();
    InstallDocumentDialogs();

    // The one document of the program; until the shell exists it holds a job file named on
    // the command line, or a new untitled one.
    CTheDocument document(CTheDocument::StoreJobFile);
    const QStringList arguments = QApplication::arguments();
    RunCommand([&] {
        if (arguments.size() > 1)
            document.OpenFile(arguments.at(1).toStdU16String(), 0);
        else
            document.NewFile(nullptr, 0, nullptr, false);
    });

    // The application shell replaces this window once the main frame exists.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmar - %1").arg(QString::fromStdU16String(document.GetTitle())));
    window.resize(1024, 768);
    window.show();
    const int result = app.exec();
    RunCommand([&] { document.CloseFile(); });
    RunCommand([] { SaveAllSettings(); });
    return result;
}
