#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fenwick"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fenwick成绩统计"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
