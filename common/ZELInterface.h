// The common library every program of the suite links: working folders, the stored
// interface language, file dialogs that remember the last folder, and conversions
// between texts, numbers and the camera SDK's fixed-width byte fields.
#pragma once

#include "DORVCommonExport.h"
#include "ZELNativeEventFilter.h"

#include <QFileDialog>
#include <QString>

#include <functional>

namespace ZELInterface {

// Folders. Both are created when missing; an empty text when they cannot be determined.
DORVCOMMON_EXPORT QString programDataPath();  // <generic data>/DORV/Local
DORVCOMMON_EXPORT QString userDataPath();     // <home>/DORV
DORVCOMMON_EXPORT QString systemTemp();

// Interface language: "En" or "Zh_cn", stored as 0 / 1 in "LangConfig.ini".
DORVCOMMON_EXPORT QString language();
DORVCOMMON_EXPORT void setLanguage(const QString& language);

// File dialogs that start in the folder chosen last in this process.
DORVCOMMON_EXPORT QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                               QFileDialog::Options options = QFileDialog::ShowDirsOnly);
DORVCOMMON_EXPORT QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, QString* selectedFilter = nullptr,
                                          QFileDialog::Options options = QFileDialog::Options());
DORVCOMMON_EXPORT QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& fileName, const QString& filter,
                                          QString* selectedFilter = nullptr,
                                          QFileDialog::Options options = QFileDialog::Options());

// The save dialog's answer is a file name with an extension of one of its filters: a name
// without one (or with another) gets the chosen filter's first one, before the dialog asks
// whether to replace an existing file.
// The "*.ext" suffixes of one name filter ("Images (*.bmp *.jpg)": "bmp", "jpg").
DORVCOMMON_EXPORT QStringList filterSuffixes(const QString& nameFilter);
// `path` when its file name ends in a suffix of any of `filters` (";;"-separated), else
// `path` with the first suffix of `selectedFilter` (the first filter's when it has none).
DORVCOMMON_EXPORT QString withFilterSuffix(const QString& path, const QString& filters,
                                           const QString& selectedFilter);

// The folder the next dialog with an empty start folder opens in.
DORVCOMMON_EXPORT QString lastDirectory();

// Seam for tests and scripted runs: when set, the hook answers in place of the modal
// dialog. It receives the start path exactly as the dialog would have.
enum class FileDialogKind { Open, Save, Directory };
struct FileDialogRequest {
    FileDialogKind kind;
    QWidget* parent;
    QString caption;
    QString startPath;
    QString filter;
    QFileDialog::Options options;
};
using FileDialogHook = std::function<QString(const FileDialogRequest& request, QString* selectedFilter)>;
DORVCOMMON_EXPORT void setFileDialogHook(FileDialogHook hook);

// Byte strings in a named code page (UTF-8 when the name is unknown).
DORVCOMMON_EXPORT QString char2QString(const char* data, const char* codecName);
DORVCOMMON_EXPORT QString uchar2QString(const unsigned char* data, const char* codecName);
// Bounded forms for fixed-width fields: read up to the first NUL or `width` bytes,
// whichever comes first, so a completely filled field is never read past its end.
DORVCOMMON_EXPORT QString char2QString(const char* data, int width, const char* codecName);
DORVCOMMON_EXPORT QString uchar2QString(const unsigned char* data, int width, const char* codecName);
DORVCOMMON_EXPORT QString cutString(const QString& text, int len, const char* codecName);
DORVCOMMON_EXPORT void string2Char(const QString& text, char* buffer, int len, const char* codecName);
DORVCOMMON_EXPORT void string2Uchar(const QString& text, unsigned char* buffer, int len, const char* codecName);

// Numbers.
DORVCOMMON_EXPORT int string2Int(const QString& text);
DORVCOMMON_EXPORT QString toHexadecimalString(int low, int high, int width);

// IPv4 addresses, most significant byte first.
DORVCOMMON_EXPORT QString numIP2StrIP(int ip);
DORVCOMMON_EXPORT unsigned int strIP2IntIP(const QString& text);

}  // namespace ZELInterface
