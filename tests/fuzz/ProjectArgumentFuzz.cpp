// The client's command line: the project named there is found among any arguments, and
// nothing but an existing ".yvcfg" file is ever taken for one.
#include "ClientStartup.h"
#include "FuzzSupport.h"
#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    const QString folder = dorvfuzz::scratchFolder() + QStringLiteral("/args");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    // A project file whose name comes from the input, given as one of the arguments: the file
    // is made under the name the argument's bytes decode to, as the client reads them.
    const QByteArray name = in.until('\0').replace('/', '_');
    const QByteArray argument = folder.toUtf8() + '/' + name + ".yvcfg";
    const QString projectPath = ZELInterface::char2QString(argument.constData(), "GBK");
    bool made = false;
    if (QFileInfo(projectPath).absolutePath() == folder && projectPath.endsWith(QLatin1String(".yvcfg"))) {
        QFile project(projectPath);
        made = project.open(QIODevice::WriteOnly);
    }

    QList<QByteArray> arguments;
    arguments.append(QByteArray("DORV_CAPTURE"));
    const int before = in.range(0, 4);
    for (int i = 0; i < before; ++i)
        arguments.append(in.until('\0'));
    const int at = arguments.size();
    arguments.append(argument);
    while (!in.empty())
        arguments.append(in.until('\0'));

    const QString found = clientstartup::FindProjectArgument(arguments);
    if (!found.isEmpty()) {
        const QFileInfo info(found);
        FUZZ_CHECK(found.endsWith(QLatin1String(".yvcfg")) && info.exists() && info.isFile(), found);
    }
    // Arguments before the project's that name no file leave it to be found.
    bool earlier = false;
    for (int i = 0; i < at; ++i) {
        earlier = earlier || !clientstartup::ProjectPathOf(arguments.at(i)).isEmpty();
    }
    if (made && QFileInfo(projectPath).isFile() && !earlier)
        FUZZ_CHECK(found == projectPath, found + QStringLiteral(" / ") + projectPath);
    return 0;
}
