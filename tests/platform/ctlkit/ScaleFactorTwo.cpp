// Links into a screen test program to run it at a device pixel ratio of 2: the toolkit reads
// the factor when the application starts, after every static object of the program is made.
#include <QByteArray>
#include <QtGlobal>

namespace {

struct ScaleFactorTwo
{
    ScaleFactorTwo() { qputenv("QT_SCALE_FACTOR", QByteArray("2")); }
};
const ScaleFactorTwo scaleFactorTwo;

}  // namespace
