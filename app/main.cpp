#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvalline"));
    QApplication::setApplicationName(QStringLiteral("Quillmar"));

    // The application shell replaces this window once the main frame exists.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmar"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
