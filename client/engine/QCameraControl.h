// QCameraControl: one camera SDK handle with the camera's device information and its
// GenICam XML document. The only place in the engine that calls the SDK's per-device
// functions; results are raw SDK statuses (0 success, 0x8000xxxx failures).
#pragma once

#include "WOXCameraControl.h"

#include <QDomDocument>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

class QCameraControl
{
public:
    // The first XML fetch uses a buffer of this size; a longer document is fetched again
    // once with the length the SDK reports.
    static constexpr uint32_t kXmlBufferSize = 0x300000;

    explicit QCameraControl(const CameraDeviceInfo& deviceInfo);
    ~QCameraControl();
    QCameraControl(const QCameraControl&) = delete;
    QCameraControl& operator=(const QCameraControl&) = delete;

    // Creates the handle when there is none, opens the device, fetches the GenICam XML.
    int ConnectCamera(uint32_t accessMode);
    // Closes the device (a failure keeps the handle) and destroys the handle.
    int DisConnectCamera();
    void UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo);
    int ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway);
    QDomDocument* GetXmlDocument() { return &m_xml; }
    // Why the camera's GenICam XML was refused at the last connect (the document is then
    // empty); empty when it was loaded.
    QString GetXmlRefusal() const { return m_xmlRefusal; }
    bool HasHandle() const { return m_handle.load() != nullptr; }

    // Typed feature access by node name; true when the SDK status is 0.
    bool GetBoolNodeValue(const QString& name, bool* value, int* status = nullptr);
    bool GetEnumNodeValue(const QString& name, WOX_CC_ENUMVALUE* value, int* status = nullptr);
    bool GetFloatNodeValue(const QString& name, WOX_CC_FLOATVALUE* value, int* status = nullptr);
    bool GetIntegerNodeValue(const QString& name, WOX_CC_INTVALUE* value, int* status = nullptr);
    bool GetLongLongNodeValue(const QString& name, WOX_CC_INTVALUE_EX* value, int* status = nullptr);
    // Decoded from the cameras' code page; empty on failure.
    bool GetStringNodeValue(const QString& name, QString* value, int64_t* maxLength = nullptr,
                            int* status = nullptr);
    bool SetBoolNodeValue(const QString& name, bool value, int* status = nullptr);
    bool SetCommandNodeValue(const QString& name, int* status = nullptr);
    bool SetEnumNodeValue(const QString& name, uint32_t value, int* status = nullptr);
    bool SetFloatNodeValue(const QString& name, float value, int* status = nullptr);
    bool SetIntegerNodeValue(const QString& name, uint32_t value, int* status = nullptr);
    // An integer past 32 bits (a 64-bit register), through the SDK's 64-bit call.
    bool SetLongLongNodeValue(const QString& name, int64_t value, int* status = nullptr);
    // Encoded to the cameras' code page, at most 255 bytes.
    bool SetStringNodeValue(const QString& name, const QString& value, int* status = nullptr);
    // The bytes a string feature write hands to the SDK: its encoding in the cameras' code page, cut to 255.
    static QByteArray EncodeStringValue(const QString& value);
    // The node's access mode, 0 when it cannot be read.
    uint32_t GetNodeAccessMode(const QString& name, int* status = nullptr);

    // Forwarders; each returns the SDK status unless said.
    int GetOneFrameTimeout(void* buffer, uint32_t size, GrabFrameInfo* info, uint32_t timeoutMs);
    int StartGrabbing();
    int StopGrabbing();
    int SetImageNodeNum(uint32_t count);
    int SetThrowAbnormalImage(bool drop);
    int GetOptimalPacketSize();  // a packet size or an error status
    bool IsDriverWorking();
    int RegisterExceptionCallBack(WOX_ExceptionCallBack callBack, void* user);
    int RegisterAllEventCallBack(WOX_EventCallBack callBack, void* user);
    int SetTransmissionType(const WOX_TRANSMISSION_TYPE& type);
    int SetResend(uint32_t enable, uint32_t percent, uint32_t timeMs);
    int GetAllMatchInfo(WOX_MATCH_INFO_NET_DETECT* info);
    int FileAccessRead(const QString& localFile, const QString& deviceFile);
    int FileAccessWrite(const QString& localFile, const QString& deviceFile);
    int GetFileAccessProgress(uint32_t* total, uint32_t* completed);
    int FeatureSave(const QString& path);
    int FeatureLoad(const QString& path);
    int Display(void* window);
    int RegisterImageCallBack(WOX_ImageCallBack callBack, void* user);

private:
    int FetchXml();
    // Model and serial number, to name the camera in the log.
    QString CameraLabel() const;
    void DestroyHandle();

    CameraDeviceInfo m_deviceInfo;
    // Written on the GUI thread while the camera's threads are stopped; read by every
    // thread that uses the camera.
    std::atomic<void*> m_handle{nullptr};
    QDomDocument m_xml;
    QString m_xmlRefusal;  // set with m_xml, read on the GUI thread
};
