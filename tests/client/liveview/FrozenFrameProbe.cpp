// A second client for the render grid tests: it keeps a frozen frame of camera 1 where its
// render grid keeps them, prints that file's path, and closes its grid when a line arrives.
#include "QPreviewWidget.h"
#include "ZELMultiRenderWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* grid = new ZELMultiRenderWidget(nullptr);
    const QString path = QPreviewWidget::FrozenFramePath(1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile frame(path);
    if (!frame.open(QIODevice::WriteOnly) || frame.write("other client") != 12)
        return 1;
    frame.close();
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    char line[16];
    const bool told = std::fgets(line, sizeof line, stdin) != nullptr;
    delete grid;
    return told ? 0 : 2;
}
