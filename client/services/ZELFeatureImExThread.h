// ZELFeatureImExThread: exports a camera's feature values to a feature-set XML text
// (a ".yvt" file or a block appended to a ".yvcfg" project file) and applies one back,
// off the GUI thread. One thread object per camera's feature panel, reused for every run.
#pragma once

#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <mutex>

class QCameraBasicTask;
class QCameraTask;

// The task of one run.
enum FeatureImExMode : int {
    FEATURE_IMEX_SAVE_SDK_FILE = 0,     // the SDK's own feature file, saved to the path
    FEATURE_IMEX_LOAD_SDK_FILE = 1,     // the SDK's own feature file, loaded from the path
    FEATURE_IMEX_SAVE_SDK_BLOCK = 2,    // the SDK feature file as a project block
    FEATURE_IMEX_LOAD_SDK_BLOCK = 3,    // an SDK feature file from a block's text
    FEATURE_IMEX_EXPORT_FILE = 4,       // feature set to a file
    FEATURE_IMEX_IMPORT_FILE = 5,       // feature set from a file
    FEATURE_IMEX_EXPORT_PROJECT = 6,    // feature set appended to a project file as a block
    FEATURE_IMEX_IMPORT_TEXT = 7,       // feature set from a block's text
};

// One <Feature> element of a feature-set text.
struct FeatureSetItem {
    QString name;
    QString type;
    QString value;
};

// A feature-set text as read: the root element's tag, the model element (the root's first
// element child, whatever its tag) and the elements after it, one feature each.
struct FeatureSetContent {
    QString rootTag;
    bool hasModel = false;
    QString model;
    QVector<FeatureSetItem> items;
};

class ZELFeatureImExThread : public QThread
{
    Q_OBJECT

public:
    // Markers around the serial number of a project block.
    static const char* const kFeatureBagKeyMarker;   // "\r\n7d93cf56-...\r\n"
    static const char* const kFeatureBagDataMarker;  // "\r\n34be7aa9-...\r\n"

    ZELFeatureImExThread(int cameraIndex, QObject* parent = nullptr);
    ~ZELFeatureImExThread() override;

    // Keeps, per node name, the node's type (the tag of its GenICam element); modes 4 and 6
    // export these nodes. The elements are read here, on the calling thread only.
    void SetNodeMap(const QMap<QString, QDomElement>& nodeMap);
    // Stores the mode and its path or text; ignored while a run is active.
    void SetTask(int mode, const QString& pathOrText);
    int GetMode() const;
    // Asks a running run to end, waits for it and clears the request.
    void Stop();

    // ---- The feature-set format ---------------------------------------------------------
    // Declaration, root and, for a GigE (1) or USB3 (4) camera, the model element holding
    // WritableText of the model name.
    static QString FormatHead(unsigned int transportType, const QString& modelName);
    static QString FormatFeatureElement(const QString& name, const QString& type, const QString& value);
    static QString FormatTail();
    // Reads a feature-set text. Each text is kept exactly as written, blanks included: the
    // model element's text, and of each feature the text of its last "Name", "Type" and
    // "Value" children (empty when absent). False, with the reason, for a text that is no
    // well-formed XML (and in `errorLine` the line the reader stopped at).
    static bool ParseFeatureSet(const QString& text, FeatureSetContent* content, QString* error = nullptr,
                                int* errorLine = nullptr);
    static QString FormatProjectBlock(const QString& serialNumber, const QString& featureSetText);
    // Appends a camera's block to a project file under ProjectFileMutex(), as a project export
    // run does; a failed append is cut off again. False when it could not be written.
    static bool AppendProjectBlock(const QString& path, const QString& serialNumber, const QString& featureSetText);
    // "&", "<" and ">" as XML escapes, and the carriage return as a character reference
    // (a reader would turn a bare one into a line feed).
    static QString EscapeText(const QString& text);
    // The text without the characters no XML document can hold (most control characters,
    // U+FFFE, U+FFFF, a surrogate without its pair): what a feature set can carry of it.
    static QString WritableText(const QString& text);
    // A value's text with each character WritableText drops as "\\u" and four hexadecimal
    // digits (its UTF-16 unit) and each backslash doubled; UnescapeValue turns it back.
    static QString EscapeValue(const QString& text);
    static QString UnescapeValue(const QString& text);
    // Largest feature-set file read.
    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;
    enum class FileRead { Ok, Unreadable, TooLarge };
    // Reads a whole file of at most `limit` bytes; a larger one is refused, and no more memory
    // than the file's own size is taken for it.
    static FileRead ReadWholeFile(const QString& path, qint64 limit, QByteArray* bytes);
    // Statuses a feature read or write may end with and the run goes on: 0, 0x80000004
    // and the GenICam statuses 0x80000100 to 0x80000106.
    static bool IsToleratedStatus(unsigned int status);
    // The process-wide lock of appends to project files.
    static std::mutex& ProjectFileMutex();

    // Why an import (modes 5 and 7) ended without success, for the user: the panel reads it
    // once the run's end signal has come and words it in the interface language.
    struct ImportFailure {
        enum Kind { None, Unreadable, TooLarge, Empty, NotXml, NoModel, WrongModel, NoCamera, Refused };
        ImportFailure() = default;
        explicit ImportFailure(Kind why) : kind(why) {}
        Kind kind = None;
        int line = 0;              // NotXml: the line the reader stopped at
        QString text;              // NotXml: the reader's message; WrongModel: the file's model;
                                   // Refused: the feature's name
        QString cameraModel;       // WrongModel
        unsigned int status = 0;   // Refused: the camera's status
    };
    ImportFailure LastImportFailure() const;

    // How many runs have begun: a caller that starts the thread can tell a run that began
    // and already ended from no run at all.
    unsigned RunsBegun() const { return m_runsBegun.load(); }

signals:
    void SigEndFeatureImExThread(int nThreadType, bool bResult);

protected:
    void run() override;

private:
    std::atomic<unsigned> m_runsBegun{0};
    bool ExportFeatures(int mode, const QString& target);
    bool ImportFeatures(int mode, const QString& source);
    bool SaveSdkFeatureFile(int mode, const QString& target);
    bool LoadSdkFeatureFile(int mode, const QString& source);
    // The feature-set text of the camera's current values; false when the run must end.
    bool BuildFeatureSet(QCameraBasicTask* entry, QCameraTask* task, QString* text);
    bool ReadValueText(QCameraTask* task, const QString& name, const QString& type, QString* value,
                       unsigned int* status);
    bool WriteValue(QCameraTask* task, const FeatureSetItem& item, unsigned int* status);
    QString TempFilePath() const;

    std::atomic<bool> m_stop{false};
    const int m_cameraIndex;
    bool FailImport(const ImportFailure& failure);

    mutable QMutex m_taskLock;  // guards m_mode, m_pathOrText, m_nodeTypes and m_importFailure
    int m_mode = 0;
    QString m_pathOrText;
    QMap<QString, QString> m_nodeTypes;  // node name -> GenICam element tag
    ImportFailure m_importFailure;       // of the last run
};
