// A camera's GenICam XML of 64 MiB, the largest the client fetches, in the shapes that hurt:
// millions of small elements, nesting tens of thousands deep, categories listing each other,
// references fanning out, and one huge text. Each shape goes through the client's load path
// (the shape check, the DOM, the node map, the feature tree and the dependency analysis) in
// a process of its own; the program prints what became of it, the time it took and the
// process's peak memory. Every shape must end loaded within bounds or refused.
#include "CFeatureDependency.h"
#include "XmlCheck.h"
#include "ZELPropertyTreeModel.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTarget = 64 << 20;

QByteArray header()
{
    return "<?xml version=\"1.0\"?><RegisterDescription><Category Name=\"Root\"><pFeature>C0</pFeature></Category>";
}

// Repeats `unit(i)` until the text reaches 64 MiB, then closes the document.
QByteArray fill(QByteArray xml, const std::function<QByteArray(int)>& unit, const QByteArray& tail = QByteArray())
{
    xml.reserve(kTarget + 4096);
    for (int i = 0; xml.size() < kTarget - tail.size() - 64; ++i)
        xml += unit(i);
    return xml + tail + "</RegisterDescription>";
}

struct Shape {
    const char* name;
    std::function<QByteArray()> make;
};

const Shape kShapes[] = {
    {"flat features", [] {
         return fill(header() + "<Category Name=\"C0\">", [](int i) {
             const QByteArray n = QByteArray::number(i);
             return "<pFeature>F" + n + "</pFeature>";
         }, "</Category>");
     }},
    {"features with registers", [] {
         return fill(header() + "<Category Name=\"C0\"><pFeature>F0</pFeature></Category>", [](int i) {
             const QByteArray n = QByteArray::number(i);
             return "<Integer Name=\"F" + n + "\"><pValue>R" + n + "</pValue><pMax>F" + QByteArray::number(i + 1) +
                    "</pMax></Integer><IntReg Name=\"R" + n + "\"><Address>" + n + "</Address><Length>4</Length>"
                    "<pInvalidator>F" + QByteArray::number(i / 2) + "</pInvalidator></IntReg>";
         });
     }},
    {"nested deep", [] {
         QByteArray open = header();
         QByteArray close;
         while (open.size() * 2 < kTarget - 64) {
             open += "<Group>";
             close += "</Group>";
         }
         return open + close + "</RegisterDescription>";
     }},
    {"categories listing each other", [] {
         QByteArray xml = header();
         for (int i = 0; i < 40; ++i)
             xml += "<Category Name=\"C" + QByteArray::number(i) + "\"><pFeature>C" + QByteArray::number(i + 1) +
                    "</pFeature><pFeature>C" + QByteArray::number(i + 1) + "</pFeature></Category>";
         return fill(xml, [](int) { return QByteArray("<!-- padding of a large description -->"); });
     }},
    {"references fanning out", [] {
         QByteArray xml = header() + "<Category Name=\"C0\"><pFeature>N0</pFeature></Category>";
         for (int i = 0; i < 60; ++i) {
             const QByteArray next = "N" + QByteArray::number(i + 1);
             xml += "<Integer Name=\"N" + QByteArray::number(i) + "\"><pValue>" + next + "</pValue><pMin>" + next +
                    "</pMin><pMax>" + next + "</pMax></Integer>";
         }
         return fill(xml, [](int) { return QByteArray("<!-- padding of a large description -->"); });
     }},
    {"features just under the node limit", [] {
         // Three nodes (feature, description, its text) per 300 bytes: about 700 000 nodes.
         return fill(header() + "<Category Name=\"C0\"><pFeature>F0</pFeature></Category>", [](int i) {
             const QByteArray n = QByteArray::number(i);
             return "<Integer Name=\"F" + n + "\"><Description>" + QByteArray(250 - n.size(), 'd') +
                    "</Description></Integer>";
         });
     }},
    {"one huge text", [] {
         QByteArray xml = header() + "<Category Name=\"C0\"><pFeature>F</pFeature></Category>"
                                     "<Integer Name=\"F\"><Description>";
         xml += QByteArray(kTarget - xml.size() - 64, 'x');
         return xml + "</Description></Integer></RegisterDescription>";
     }},
};

// The client's load path, as the camera engine and the feature panel run it at a connect.
QString load(const QByteArray& xml)
{
    const QString refusal = ZELInterface::checkXml(xml);
    if (!refusal.isEmpty())
        return QStringLiteral("refused: ") + refusal;
    QDomDocument document;
    if (!document.setContent(xml, false))
        return QStringLiteral("not XML");
    QMap<QString, QDomElement> nodes;
    CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
    QObject owner;
    ZELPropertyTreeModel model(&owner);
    model.BuildTree(document, nodes);
    CFeatureDependency analysis;
    analysis.SetNodeMap(nodes);
    analysis.Analyse(document, model.GetItemMap());
    return QStringLiteral("loaded: %1 nodes, %2 tree items").arg(nodes.size()).arg(model.GetItemMap().size());
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("%-32s %-60s %9s %10s\n", "shape (64 MiB)", "result", "seconds", "peak MiB");
    for (const Shape& shape : kShapes) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            const QByteArray xml = shape.make();
            QElapsedTimer clock;
            clock.start();
            const QString result = load(xml);
            const double seconds = clock.elapsed() / 1000.0;
            struct rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%-32s %-60s %9.2f %10ld\n", shape.name, qPrintable(result.left(60)), seconds,
                        usage.ru_maxrss / 1024);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-32s ended abnormally (status %d)\n", shape.name, status);
    }
    return 0;
}
