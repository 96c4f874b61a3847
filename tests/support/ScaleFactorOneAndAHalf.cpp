// Links into a screen test program to run it scaled by 1.5, a factor that is not a whole
// number: the toolkit reads it when the application starts, after every static object of the
// program is made.
#include <QByteArray>
#include <QtGlobal>

namespace {

struct ScaleFactorOneAndAHalf
{
    ScaleFactorOneAndAHalf() { qputenv("QT_SCALE_FACTOR", QByteArray("1.5")); }
};
const ScaleFactorOneAndAHalf scaleFactorOneAndAHalf;

}  // namespace
