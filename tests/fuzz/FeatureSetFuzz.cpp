// Feature-set files (".yvt"), as the client and the import/export tool write and read them:
// any text is read without harm; what is read, written again, reads back the same; and a
// feature set made of any model name and values reads back as written.
#include "FuzzSupport.h"
#include "ZELFeatureImExThread.h"

namespace {

QString describe(const FeatureSetContent& c)
{
    QString text = QStringLiteral("root=[%1] model(%2)=[%3]").arg(c.rootTag).arg(c.hasModel).arg(c.model);
    for (const FeatureSetItem& item : c.items)
        text += QStringLiteral(" {[%1] [%2] [%3]}").arg(item.name, item.type, item.value);
    return text;
}

bool same(const FeatureSetContent& a, const FeatureSetContent& b)
{
    if (a.hasModel != b.hasModel || a.model != b.model || a.items.size() != b.items.size())
        return false;
    for (int i = 0; i < a.items.size(); ++i) {
        const FeatureSetItem& x = a.items.at(i);
        const FeatureSetItem& y = b.items.at(i);
        if (x.name != y.name || x.type != y.type || x.value != y.value)
            return false;
    }
    return true;
}

// The text the writers make of a model and its features.
QString write(const FeatureSetContent& c)
{
    QString text = ZELFeatureImExThread::FormatHead(1, c.model);
    for (const FeatureSetItem& item : c.items)
        text += ZELFeatureImExThread::FormatFeatureElement(item.name, item.type, item.value);
    return text + ZELFeatureImExThread::FormatTail();
}

void checkRoundTrip(const FeatureSetContent& written)
{
    const QString text = write(written);
    FeatureSetContent read;
    QString error;
    FUZZ_CHECK(ZELFeatureImExThread::ParseFeatureSet(text, &read, &error), error + QLatin1Char(' ') + text);
    FUZZ_CHECK(read.rootTag == QLatin1String("Features"), read.rootTag);
    FUZZ_CHECK(same(read, written), QStringLiteral("wrote %1\nread %2").arg(describe(written), describe(read)));
    // Through a file, as the import reads it.
    FUZZ_CHECK(ZELFeatureImExThread::ParseFeatureSet(QString::fromUtf8(text.toUtf8()), &read), text);
    FUZZ_CHECK(same(read, written), describe(read));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    if (in.flag()) {
        // A file of any content.
        FeatureSetContent read;
        if (!ZELFeatureImExThread::ParseFeatureSet(QString::fromUtf8(in.rest()), &read) || !read.hasModel)
            return 0;
        checkRoundTrip(read);
        return 0;
    }
    // A camera's model and feature values, as far as a feature set can carry them.
    FeatureSetContent made;
    made.hasModel = true;
    made.model = ZELFeatureImExThread::WritableText(in.units(in.range(0, 24)));
    const int count = in.range(0, 6);
    for (int i = 0; i < count; ++i) {
        FeatureSetItem item;
        item.name = ZELFeatureImExThread::WritableText(QString::fromLatin1(in.until('\0')));
        item.type = ZELFeatureImExThread::WritableText(QString::fromLatin1(in.until('\0')));
        item.value = ZELFeatureImExThread::WritableText(in.units(in.range(0, 16)));
        made.items.append(item);
    }
    checkRoundTrip(made);
    return 0;
}
