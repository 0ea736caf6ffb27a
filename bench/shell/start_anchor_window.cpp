// The cold-start anchor: a process that shows a bare Qt main window of the program's size, with
// the program's style, and runs until it is ended.
#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
