// A copy of a tool for the single-instance tests: takes the tool name given as its argument
// the way a tool does at its start. A copy that finds the name taken ends with 1; the one
// that took it prints a line and holds the name until its input closes, then ends with 0.
#include "ZELToolInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ZELSingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (instance.isAlreadyRunning(false))
        return 1;
    std::printf("running\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
