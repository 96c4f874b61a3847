// The client's settings: every user preference of "LocalConfig.ini" in the program-data
// folder, held in memory. Getters read the in-memory value and are safe from any
// thread; setters change memory only; Save writes every key back.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

class QLocalCfg : public QObject
{
    Q_OBJECT

public:
    // The process-wide object, created and loaded on first use; safe from any thread.
    // Null only when loading failed.
    static QLocalCfg* GetInstance();
    // Deletes the object, which saves the file. Only at program exit, once every camera
    // thread that reads settings has stopped; everywhere else call Save.
    static void ReleaseInstance();

    // Writes all 42 keys, group by group, replacing the file. A failed write is only logged.
    void Save();

    // The file this object loads and saves.
    static QString FilePath();

    bool GetFirstStartClient() const;
    int GetRenderEngine() const;
    void SetRenderEngine(int value);

    QString GetAddCameraIP() const;
    void SetAddCameraIP(const QString& value);

    int GetUserLevel() const;
    void SetUserLevel(int value);
    bool GetAutoScanNewDev() const;
    void SetAutoScanNewDev(bool value);

    int GetSaveMode() const;
    void SetSaveMode(int value);
    QString GetOutputFolder() const;
    void SetOutputFolder(const QString& value);
    int GetRecdingVedioFormat() const;
    void SetRecdingVedioFormat(int value);
    int GetVideoQualityType() const;
    void SetVideoQualityType(int value);
    int GetVideoQuality() const;
    void SetVideoQuality(int value);
    bool GetEnableSetFixedPlaybackSpeed() const;
    void SetEnableSetFixedPlaybackSpeed(bool value);
    // The stored number truncated toward zero, within the options page's range; a stored
    // value that is no number gives the default.
    int GetFixedPlaybackSpeed() const;
    static constexpr int kMinFixedPlaybackSpeed = 1;
    static constexpr int kMaxFixedPlaybackSpeed = 99;
    static constexpr int kDefaultFixedPlaybackSpeed = 25;
    void SetFixedPlaybackSpeed(int value);
    int GetImgFormat() const;
    void SetImgFormat(int value);
    int GetImgQualityType() const;
    void SetImgQualityType(int value);
    int GetImgQuality() const;
    void SetImgQuality(int value);
    int GetImgSaveMode() const;
    void SetImgSaveMode(int value);
    int GetImgSaveSpanFrames() const;
    void SetImgSaveSpanFrames(int value);
    bool GetImgSaveFixedFrames() const;
    void SetImgSaveFixedFrames(bool value);
    int GetImgSaveFixedFramesNum() const;
    void SetImgSaveFixedFramesNum(int value);
    int GetImgSaveSpanTime() const;
    void SetImgSaveSpanTime(int value);
    int GetImgSaveSpanTimeUnit() const;
    void SetImgSaveSpanTimeUnit(int value);
    bool GetImgSaveFixedTime() const;
    void SetImgSaveFixedTime(bool value);
    int GetImgSaveFixedTimeNum() const;
    void SetImgSaveFixedTimeNum(int value);
    int GetImgSaveFixedTimeUnit() const;
    void SetImgSaveFixedTimeUnit(int value);
    // The prefix as stored, less every character a prefix may not hold (PicturePrefixPattern):
    // a prefix edited in the file never leads a picture out of its folder.
    QString GetImgSavePreFileName() const;
    void SetImgSavePreFileName(const QString& value);
    // Letters of any script (CJK ideographs included), decimal digits, combining marks and the
    // underscore: what a picture's file-name prefix may hold, so that it never carries a path
    // separator, a dot or a character a file system refuses.
    static const char* PicturePrefixPattern() { return "[\\p{L}\\p{Nd}\\p{M}_]*"; }
    static QString CleanPicturePrefix(const QString& prefix);
    int GetImgSaveFileNameIndex() const;
    void SetImgSaveFileNameIndex(int value);

    bool GetAutoCheckNetwork() const;
    void SetAutoCheckNetwork(bool value);
    bool GetAutoLostPacketConfig() const;
    void SetAutoLostPacketConfig(bool value);

    int GetSDKBufferSize() const;
    void SetSDKBufferSize(int value);
    int GetImgSaveBufferSize() const;
    void SetImgSaveBufferSize(int value);

    int GetViewShowFlage() const;
    void SetViewShowFlage(int value);
    int GetStatusShowFlage() const;
    void SetStatusShowFlage(int value);
    int GetFrameShowFlage() const;
    void SetFrameShowFlage(int value);

    bool GetResendIsChecked() const;
    void SetResendIsChecked(bool value);
    int GetResendPercent() const;
    void SetResendPercent(int value);
    int GetResendTime() const;
    void SetResendTime(int value);

    int GetCrossWidthPercent() const;
    void SetCrossWidthPercent(int value);
    int GetCrossHeightPercent() const;
    void SetCrossHeightPercent(int value);
    int GetCrossXOffset() const;
    void SetCrossXOffset(int value);
    int GetCrossYOffset() const;
    void SetCrossYOffset(int value);
    QString GetCrossColor() const;
    void SetCrossColor(const QString& value);
    int GetCrossThickness() const;
    void SetCrossThickness(int value);

    // The in-memory values, one member per key.
    struct Values {
        bool firstStartClient = true;
        int renderEngine = 1;
        QString addCameraIP = QStringLiteral("0.0.0.0");
        int userLevel = 0;
        bool autoScanNewDev = true;
        int saveMode = 0;
        QString outputFolder;
        int recdingVedioFormat = 0;
        int videoQualityType = 0;
        int videoQuality = 40;
        bool enableSetFixedPlaybackSpeed = false;
        double fixedPlaybackSpeed = 25.0;
        int imgFormat = 1;
        int imgQualityType = 0;
        int imgQuality = 40;
        int imgSaveMode = 0;
        int imgSaveSpanFrames = 1;
        bool imgSaveFixedFrames = false;
        int imgSaveFixedFramesNum = 1000;
        int imgSaveSpanTime = 1;
        int imgSaveSpanTimeUnit = 1;
        bool imgSaveFixedTime = false;
        int imgSaveFixedTimeNum = 5;
        int imgSaveFixedTimeUnit = 2;
        QString imgSavePreFileName = QStringLiteral("Image_");
        int imgSaveFileNameIndex = 0;
        bool autoCheckNetwork = true;
        bool autoLostPacketConfig = true;
        int sdkBufferSize = 1;
        int imgSaveBufferSize = 3;
        int viewShowFlage = 3;
        int statusShowFlage = 159;
        int frameShowFlage = 0;
        bool resendIsChecked = true;
        int resendPercent = 10;
        int resendTime = 50;
        int crossWidthPercent = 5;
        int crossHeightPercent = 5;
        int crossXOffset = 0;
        int crossYOffset = 0;
        QString crossColor = QStringLiteral("#E60404");
        int crossThickness = 1;
    };

private:
    QLocalCfg();
    ~QLocalCfg() override;

    bool Load();

    template <typename T>
    T get(T Values::*member) const
    {
        QMutexLocker locker(&m_lock);
        return m_values.*member;
    }
    template <typename T, typename V>
    void set(T Values::*member, const V& value)
    {
        QMutexLocker locker(&m_lock);
        m_values.*member = value;
    }

    mutable QMutex m_lock;  // guards m_values (setters on the GUI thread, getters on camera threads)
    Values m_values;
};
