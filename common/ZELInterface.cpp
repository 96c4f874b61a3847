#include "ZELInterface.h"

#include "CtlKitPlace.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>

#include <cstring>

namespace ZELInterface {

namespace {

const char kLangFile[] = "/LangConfig.ini";
const char kLangKey[] = "Common/Language";

// Returns base + suffix with "/" separators, creating the folder when missing.
// A failure to create is ignored: the path is returned all the same.
QString ensureFolder(const QString& base, const char* suffix)
{
    if (base.isEmpty())
        return QString();
    const QString path = QDir::fromNativeSeparators(QDir::cleanPath(base + QLatin1String(suffix)));
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return path;
}

QTextCodec* codecFor(const char* codecName)
{
    QTextCodec* codec = codecName ? QTextCodec::codecForName(codecName) : nullptr;
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// Remembered folder of the file dialogs: per process, GUI thread only. It starts at the
// user-data folder the first time a dialog needs it.
QString& rememberedFolder()
{
    static QString folder;
    static bool initialised = false;
    if (!initialised) {
        folder = userDataPath();
        initialised = true;
    }
    return folder;
}

FileDialogHook& dialogHook()
{
    static FileDialogHook hook;
    return hook;
}

// The save dialog gives a typed name the extension of the chosen filter, and asks whether
// to replace an existing file about the file that will really be written (Qt's own check
// asks about the name as typed).
class SaveDialog : public QFileDialog
{
public:
    SaveDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
        : QFileDialog(parent, caption, start, filter)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
    }

    QString chosen() const { return m_chosen.isEmpty() ? selectedFiles().value(0) : m_chosen; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder typed in is opened by the dialog, never taken as the file's name.
        if (files.size() == 1 && !QFileInfo(files.first()).isDir()) {
            const QString full = withFilterSuffix(files.first(), nameFilters().join(QLatin1String(";;")),
                                                  selectedNameFilter());
            if (full != files.first()) {
                const QFileInfo info(full);
                if (info.isDir())
                    return;
                if (info.exists() && !testOption(QFileDialog::DontConfirmOverwrite) &&
                    QMessageBox::warning(this, windowTitle(),
                                         QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                             .arg(info.fileName()),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                    return;
                m_chosen = full;
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    QString m_chosen;
};

// Runs a dialog over the middle of its parent's window. Qt centres a dialog on where it
// believes the parent window is, and a frameless window the window manager placed is not
// there: the tools' dialogs opened in a corner of the screen, away from their window.
// Owned by a guard, not the stack: the parent may go while the dialog is up.
int runPlaced(const QPointer<QFileDialog>& dialog, QWidget* parent)
{
    if (parent) {
        dialog->adjustSize();
        dialog->move(CtlKitPlace::centredOver(parent->window(), dialog->size()).topLeft());
    }
    return dialog->exec();
}

QString runSaveDialog(const FileDialogRequest& request, QString* selectedFilter)
{
    QPointer<SaveDialog> dialog = new SaveDialog(request.parent, request.caption, request.startPath, request.filter);
    dialog->setOptions(request.options);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    const int result = runPlaced(dialog.data(), request.parent);
    if (!dialog)
        return QString();
    QString chosen;
    if (result == QDialog::Accepted) {
        chosen = dialog->chosen();
        if (selectedFilter)
            *selectedFilter = dialog->selectedNameFilter();
    }
    delete dialog;
    return chosen;
}

// An existing file or folder, as Qt's own getOpenFileName and getExistingDirectory ask for one.
QString runPickDialog(const FileDialogRequest& request, QString* selectedFilter)
{
    const bool folder = request.kind == FileDialogKind::Directory;
    QPointer<QFileDialog> dialog = new QFileDialog(request.parent, request.caption, request.startPath,
                                                   folder ? QString() : request.filter);
    dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog->setOptions(request.options);
    if (!folder && selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    const int result = runPlaced(dialog, request.parent);
    if (!dialog)
        return QString();
    QString chosen;
    if (result == QDialog::Accepted) {
        chosen = dialog->selectedFiles().value(0);
        if (!folder && selectedFilter)
            *selectedFilter = dialog->selectedNameFilter();
    }
    delete dialog;
    return chosen;
}

QString runDialog(const FileDialogRequest& request, QString* selectedFilter)
{
    if (dialogHook())
        return dialogHook()(request, selectedFilter);
    if (request.kind == FileDialogKind::Save)
        return runSaveDialog(request, selectedFilter);
    return runPickDialog(request, selectedFilter);
}

QString startFolder(const QString& dir)
{
    return dir.isEmpty() ? rememberedFolder() : dir;
}

QString decodeBounded(const char* data, int width, const char* codecName)
{
    if (!data || width <= 0)
        return QString();
    const void* end = std::memchr(data, 0, size_t(width));
    const int length = end ? int(static_cast<const char*>(end) - data) : width;
    return codecFor(codecName)->toUnicode(data, length);
}

}  // namespace

QString programDataPath()
{
    // The suite's shared settings live in the generic data folder (~/.local/share).
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), "/DORV/Local");
}

QString userDataPath()
{
    return ensureFolder(QDir::homePath(), "/DORV");
}

QString systemTemp()
{
    return QDir::fromNativeSeparators(QDir::tempPath());
}

QString language()
{
    const QString folder = programDataPath();
    if (folder.isEmpty())
        return QStringLiteral("En");
    QSettings settings(folder + QLatin1String(kLangFile), QSettings::IniFormat);
    return settings.value(QLatin1String(kLangKey)).toInt() != 0 ? QStringLiteral("Zh_cn") : QStringLiteral("En");
}

void setLanguage(const QString& lang)
{
    const QString folder = programDataPath();
    if (folder.isEmpty())
        return;
    QSettings settings(folder + QLatin1String(kLangFile), QSettings::IniFormat);
    settings.setValue(QLatin1String(kLangKey), lang == QLatin1String("En") ? 0 : 1);
    settings.sync();
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options)
{
    const FileDialogRequest request{FileDialogKind::Directory, parent, caption, startFolder(dir), QString(), options};
    const QString result = runDialog(request, nullptr);
    if (!result.isEmpty())
        rememberedFolder() = result;
    return result;
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter, QFileDialog::Options options)
{
    const FileDialogRequest request{FileDialogKind::Open, parent, caption, startFolder(dir), filter, options};
    const QString result = runDialog(request, selectedFilter);
    if (!result.isEmpty())
        rememberedFolder() = QFileInfo(result).absolutePath();
    return result;
}

QStringList filterSuffixes(const QString& nameFilter)
{
    // "Text (*.a *.b)" or a bare "*.a *.b"; only patterns of the form "*.ext" name a suffix.
    QString patterns = nameFilter;
    const int open = nameFilter.lastIndexOf(QLatin1Char('('));
    const int close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = nameFilter.mid(open + 1, close - open - 1);
    QStringList suffixes;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!pattern.startsWith(QLatin1String("*.")))
            continue;
        const QString suffix = pattern.mid(2);
        if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')) && !suffix.contains(QLatin1Char('?')))
            suffixes.append(suffix);
    }
    return suffixes;
}

QString withFilterSuffix(const QString& path, const QString& filters, const QString& selectedFilter)
{
    if (path.isEmpty())
        return path;
    const QStringList nameFilters = filters.split(QLatin1String(";;"), Qt::SkipEmptyParts);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    for (const QString& nameFilter : nameFilters) {
        for (const QString& suffix : filterSuffixes(nameFilter)) {
            if (name.size() > suffix.size() + 1 && name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
                return path;
        }
    }
    QStringList chosen = filterSuffixes(selectedFilter);
    if (chosen.isEmpty() && !nameFilters.isEmpty())
        chosen = filterSuffixes(nameFilters.first());
    return chosen.isEmpty() ? path : path + QLatin1Char('.') + chosen.first();
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& fileName,
                        const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    QString start = startFolder(dir);
    if (!fileName.isEmpty())
        start += QLatin1Char('/') + fileName;
    const FileDialogRequest request{FileDialogKind::Save, parent, caption, start, filter, options};
    QString chosenFilter = selectedFilter ? *selectedFilter : QString();
    // The dialog gives the name its suffix itself; an answer from elsewhere gets it here.
    const QString result = withFilterSuffix(runDialog(request, &chosenFilter), filter, chosenFilter);
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    if (!result.isEmpty())
        rememberedFolder() = QFileInfo(result).absolutePath();
    return result;
}

QString lastDirectory()
{
    return rememberedFolder();
}

void setFileDialogHook(FileDialogHook hook)
{
    dialogHook() = std::move(hook);
}

QString char2QString(const char* data, const char* codecName)
{
    if (!data)
        return QString();
    return codecFor(codecName)->toUnicode(data, int(std::strlen(data)));
}

QString uchar2QString(const unsigned char* data, const char* codecName)
{
    return char2QString(reinterpret_cast<const char*>(data), codecName);
}

QString char2QString(const char* data, int width, const char* codecName)
{
    return decodeBounded(data, width, codecName);
}

QString uchar2QString(const unsigned char* data, int width, const char* codecName)
{
    return decodeBounded(reinterpret_cast<const char*>(data), width, codecName);
}

QString cutString(const QString& text, int len, const char* codecName)
{
    QTextCodec* codec = codecFor(codecName);
    const int limit = len < 0 ? 0 : len;
    if (codec->fromUnicode(text).size() <= limit)
        return text;
    // Whole characters only (a surrogate pair is one): the longest beginning of the text
    // whose encoding fits. Cutting the bytes instead would split a multi-byte character.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        const bool pair =
            text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const int size = codec->fromUnicode(text.constData() + end, units, &state).size();
        if (bytes + size > limit)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

void string2Char(const QString& text, char* buffer, int len, const char* codecName)
{
    if (!buffer || len < 0)
        return;
    std::memset(buffer, 0, size_t(len));
    const QByteArray encoded = codecFor(codecName)->fromUnicode(cutString(text, len, codecName));
    std::memcpy(buffer, encoded.constData(), size_t(qMin(encoded.size(), len)));
}

void string2Uchar(const QString& text, unsigned char* buffer, int len, const char* codecName)
{
    string2Char(text, reinterpret_cast<char*>(buffer), len, codecName);
}

int string2Int(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    int value = 0;
    if (text.contains(QLatin1String("0x"))) {
        // base 16 accepts an optional leading "0x"
        value = trimmed.toInt(&ok, 16);
    } else {
        value = trimmed.toInt(&ok, 10);
    }
    return ok ? value : 0;
}

QString toHexadecimalString(int low, int high, int width)
{
    QString digits;
    if (high != 0) {
        digits = QString::number(quint32(high), 16);
        digits += QString::number(quint32(low), 16).rightJustified(8, QLatin1Char('0'));
    } else {
        digits = QString::number(quint32(low), 16);
    }
    if (width < digits.size()) {
        int zeros = 0;
        while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
            ++zeros;
        digits.remove(0, zeros);
    } else if (width > digits.size()) {
        digits = digits.rightJustified(width, QLatin1Char('0'));
    }
    return QStringLiteral("0x") + digits.toUpper();
}

QString numIP2StrIP(int ip)
{
    const quint32 value = quint32(ip);
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

unsigned int strIP2IntIP(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return 0xFFFFFFFFu;
    quint32 result = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 part = quint32(parts.at(i).toInt());  // not a number counts as 0
        result += part << (8 * (3 - i));                    // wraps modulo 2^32
    }
    return result;
}

}  // namespace ZELInterface
