/*
 * Saves a camera's settings as text and puts them back. The text is a marker line, a model line
 * and then one `name=value` line per feature, and the reader checks the first two before it
 * touches the camera. Both directions go through the node map, whose feature kind decides what is
 * written and how a value is parsed.
 */
#include "FeatureFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wox {
namespace genicam {

std::string featureFileText(GenicamNodeMap& map, const std::string& model)
{
    std::string text = "# DORV camera features\nModel=";
    text += model;
    text += "\n";
    for (const std::string& name : map.features()) {
        const FeatureKind kind = map.kind(name.c_str());
        if (kind == FeatureKind::Category || kind == FeatureKind::Command || kind == FeatureKind::Register ||
            kind == FeatureKind::Other)
            continue;
        WOX_XML_AccessMode mode = WOX_AM_NI;
        // Only what can be both read and written now is saved; anything else could not be restored
        // from the file.
        if (map.accessMode(name.c_str(), true, mode) != WOX_OK || mode != WOX_AM_RW)
            continue;
        // rfind with position 0 matches only at the start, so these two tests exclude names by
        // prefix.
        if (name == "UserSetSelector" || name == "UserSetDefault" || name == "DeviceUserID" ||
            name.rfind("Gev", 0) == 0 || name.rfind("File", 0) == 0 || name == "LUTIndex")
            continue;
        // A feature without a value now (a formula that divides by zero) is not saved as "".
        const std::string value = map.valueAsString(name.c_str());
        // An empty string is a real value for a String feature, so it is kept and written as
        // `name=`.
        if (value.empty() && kind != FeatureKind::String)
            continue;
        text += name + "=" + value + "\n";
    }
    return text;
}

int applyFeatureText(GenicamNodeMap& map, const std::string& text, const std::string& model)
{
    const QStringList lines = QString::fromUtf8(text.data(), static_cast<int>(text.size())).split('\n');
    if (lines.isEmpty() || !lines[0].startsWith("# DORV camera features"))
        return static_cast<int>(WOX_E_PARAMETER);
    // The model must match exactly, so settings saved from another model are refused before any
    // feature is set.
    if (lines.size() < 2 || lines[1] != QString("Model=") + QString::fromStdString(model))
        return static_cast<int>(WOX_E_VERSION);
    int status = WOX_OK;
    // Features can depend on each other: a Width refused while OffsetX is large fits once a later
    // line has lowered OffsetX. The second pass retries it, and resetting the status makes only
    // that pass's errors count.
    for (int pass = 0; pass < 2; ++pass) {
        status = WOX_OK;
        for (int i = 2; i < lines.size(); ++i) {
            const int eq = lines[i].indexOf('=');
            // Skips lines without a name, including the empty one that split yields after the
            // final newline.
            if (eq <= 0)
                continue;
            const QByteArray name = lines[i].left(eq).toLatin1();
            // Only the first `=` separates, so `A=b=c` gives the name A and the value `b=c`.
            const QByteArray value = lines[i].mid(eq + 1).toUtf8();
            int s = WOX_OK;
            switch (map.kind(name.constData())) {
            case FeatureKind::Integer: s = map.setInt(name.constData(), value.toLongLong()); break;
            case FeatureKind::Float: s = map.setFloat(name.constData(), value.toDouble()); break;
            case FeatureKind::Enumeration: s = map.setEnum(name.constData(), value.toLongLong()); break;
            case FeatureKind::Boolean: s = map.setBool(name.constData(), value == "1"); break;
            case FeatureKind::String: s = map.setString(name.constData(), value.constData()); break;
            default: s = static_cast<int>(WOX_E_GC_PROPERTY); break;
            }
            // The first error is kept, but the remaining lines are still applied.
            if (s != WOX_OK && status == WOX_OK)
                status = s;
        }
    }
    return status;
}

}  // namespace genicam
}  // namespace wox
