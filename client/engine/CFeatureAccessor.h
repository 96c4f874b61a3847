// CFeatureAccessor: the one object through which the "Basic Features" pages reach the
// features of the camera they show. It keeps the camera's index and an index of its GenICam
// XML by node name; every value operation looks the camera up again in the registry, so a
// call made after the camera closed simply fails.
//
// Threads: the GUI thread calls everything; the pages' polling threads call the typed
// reads, writes without notice, IsNodeAvailable and IsNodeLocked at the same time. The
// node index is an immutable snapshot that SetCameraIndex replaces atomically, and the
// camera task is held for the length of each call, so neither is freed under a reader.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

class JUXCustomPropertyComboBox;
struct WOX_IC_WhiteBalanceGains;
class QCameraTask;
class QDomElement;

class CFeatureAccessor
{
public:
    // Created on first use (GUI thread); null only when it cannot be created.
    static CFeatureAccessor* GetInstance();
    static void DestroyInstance();

    // Makes a camera current; its GenICam XML is indexed when it has a camera task, else
    // the previous camera's index stays.
    void SetCameraIndex(long index);
    long GetCameraIndex() const { return m_cameraIndex.load(); }

    // ---- Typed reads: true when the camera task's read succeeded; outputs only then ----
    bool GetBoolValue(const char* name, int& value);
    bool GetEnumValue(const char* name, uint32_t& value);
    bool GetFloatValue(const char* name, float& current, float& maximum, float& minimum);
    bool GetFloatCurValue(const char* name, float& current);
    bool GetIntValue(const char* name, int64_t& current, int64_t& maximum, int64_t& minimum);
    bool GetIntCurValue(const char* name, int64_t& current);
    bool GetIntIncrement(const QString& name, uint32_t& increment);
    bool GetStringValue(const QString& name, QString& value);

    // ---- Writes: true when the write succeeded. With notify, listener event 5 follows
    // whether the write succeeded or not (GUI thread only). No camera: false, no notice.
    bool SetBoolValue(const char* name, int value, bool notify);
    bool SetEnumValue(const char* name, uint32_t value, bool notify);
    bool SetFloatValue(const char* name, float value, bool notify);
    bool SetIntValue(const char* name, uint32_t value, bool notify);
    bool ExecuteCommand(const char* name);

    // ---- Features older cameras name otherwise ------------------------------------------
    // The name the current camera gives the feature the standard calls `standard`: that
    // one where its description has it, else the older name (ExposureTimeAbs, GainRaw,
    // AcquisitionFrameRateAbs for ExposureTime, Gain, AcquisitionFrameRate) where it has
    // that, else `standard` itself.
    QByteArray FeatureName(const char* standard) const;
    // A number read and written as a float whether the camera's node is a float or an
    // integer (older cameras give the gain as a raw integer); as the typed calls otherwise.
    bool GetNumberValue(const char* name, float& current, float& maximum, float& minimum);
    bool SetNumberValue(const char* name, float value, bool notify);

    // ---- The XML's references, evaluated on the camera ---------------------------------
    bool IsNodeAvailable(const QString& name);
    bool IsNodeLocked(const QString& name);
    // Appends the usable entries of the enumeration node and selects its current value.
    void FillPropertyComboBox(JUXCustomPropertyComboBox* box, const QString& name);

    // ---- Acquisition stopped for a write; AppErrorCode results -------------------------
    // Refused (CAMEAR_OPERATE_ERROR) while the camera records or saves pictures: stopping
    // would end them behind the user's back.
    int StopGrabbingForSetting();
    int RestartGrabbing();
    bool IsGrabbing();

    // ---- Forwarders to the camera task ------------------------------------------------
    void GetSoftTriggerTimer(bool& enabled, uint32_t& intervalMs);
    void SetSoftTriggerTimer(bool enable, uint32_t intervalMs);
    void SetDisplayTriggerMode(uint32_t mode);
    int GetInterpolationMethod();  // -4 without a camera
    void SetInterpolationMethod(uint32_t method);
    void GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains& gains);
    void SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains);
    void SetWhiteBalanceMode(uint32_t mode);
    bool IsBayerPixelFormat();
    bool HasChunkMode();
    int GetDeviceScanType();     // -1 when unreadable or without a camera
    int GetOptimalPacketSize();  // -4 without a camera
    QByteArray GetLastErrorText() const { return QByteArray(); }

    // ---- The node index (public for its tests) -------------------------------------------
    struct References {
        QString implemented;  // text of the last "pIsImplemented" child
        QString available;    // text of the last "pIsAvailable" child
        QString locked;       // text of the last "pIsLocked" child
    };
    struct EnumEntryInfo {
        QString name;
        QString displayName;
        int value = 0;
        References refs;
    };
    struct NodeInfo {
        QString name;                    // the element's "Name" attribute
        QString kind;                    // the element's tag ("Float", "Integer", ...)
        References refs;
        QVector<EnumEntryInfo> entries;  // "EnumEntry" children in document order
    };
    using NodeIndex = QMap<QString, NodeInfo>;
    // Every named element below the root except enumeration entries; the last of a name wins.
    static NodeIndex BuildNodeIndex(const QDomElement& root);
    // "0x" anywhere: hexadecimal, else decimal; 0 when it does not parse.
    static int ParseEnumValue(const QString& text);

private:
    CFeatureAccessor() = default;
    ~CFeatureAccessor() = default;
    CFeatureAccessor(const CFeatureAccessor&) = delete;
    CFeatureAccessor& operator=(const CFeatureAccessor&) = delete;

    std::shared_ptr<const NodeIndex> Snapshot() const;
    // Evaluates a reference text on the camera: empty gives `fallback`.
    static bool EvaluateReference(QCameraTask* task, const QString& reference, bool fallback);
    void NotifyFeatureChanged(const char* name);

    std::atomic<int> m_cameraIndex{-1};
    // Replaced whole by SetCameraIndex (GUI thread), read through Snapshot() on any thread.
    std::shared_ptr<const NodeIndex> m_nodeIndex = std::make_shared<const NodeIndex>();
    std::atomic<bool> m_stoppedForSetting{false};
};
