// The yardstick of bench_startup: a Qt Widgets program that opens one window and nothing else.

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Morvane"));
    window.resize(420, 300);
    window.show();
    return application.exec();
}
