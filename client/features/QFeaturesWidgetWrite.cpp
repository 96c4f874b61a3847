// Writing edited values to the camera: the panel's handlers per node type, their special
// rules for particular features, and the re-read that follows a write.
#include "QFeaturesWidget.h"

#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "QGetFeaturesThread.h"
#include "ZELPropertyTreeModel.h"

#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace {
// The macro only marks the text for translation under the context "QFeaturesWidget", which has to
// match the class whose tr() looks it up in FinishWrite.
const char kWriteFailed[] = QT_TRANSLATE_NOOP("QFeaturesWidget", "Failed to set the feature value.");

// The bytes come back as a temporary, so constData() on it is good only to the end of the
// expression it stands in.
QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}
}  // namespace

// Picks the panel's handler by the node's type name and passes on its result. Category and IntReg
// have no branch here and give false, as does a null panel.
bool SetFeatureValue(QFeaturesWidget* panel, const QString& type, const QString& name, const QVariant& value)
{
    if (!panel)
        return false;
    if (type == QLatin1String("Boolean"))
        return panel->OnBooleanNodeValueChanged(name, value.toInt());
    if (type == QLatin1String("Command"))
        return panel->OnCommandNodeBtnClicked(name);
    if (type == QLatin1String("Integer"))
        return panel->OnIntegerNodeValueChanged(name, value.toLongLong());
    if (type == QLatin1String("Enumeration"))
        return panel->OnEnumerationNodeValueChanged(name, uint32_t(value.toInt()));
    if (type == QLatin1String("Float"))
        return panel->OnFloatNodeValueChanged(name, float(value.toDouble()));
    if (type == QLatin1String("StringReg"))
        return panel->OnStringRegNodeValueChanged(name, value.toString());
    return false;
}

// Common end of the writes. Success only restarts the timer, so a run of quick writes leads to one
// re-read, kInvalidatorDelayMs after the last. Failure shows the box if asked for, then calls
// UpdateFeatureOnSetFailed for the feature if the camera still has a tree widget.
bool QFeaturesWidget::FinishWrite(bool ok, const QString& name, const QString& detail, bool showBox)
{
    if (ok) {
        m_invalidatorTimer->start(kInvalidatorDelayMs);
        return true;
    }
    if (showBox)
        ShowMessageBox(parentWidget(), tr(kWriteFailed), detail, QString(), 3);
    if (COMMONINTERFACE::hasFeatureTreeWidget(m_cameraId))
        UpdateFeatureOnSetFailed(name);
    return false;
}

bool QFeaturesWidget::OnBooleanNodeValueChanged(const QString& name, int value)
{
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    // Recorded before the write, here and in the other handlers, so the name is set even if the
    // write fails.
    m_lastSetFeature = name;
    const int bit = value ? 1 : 0;
    const bool ok = task->SetBoolNodeValue(name, bit != 0);
    if (ok)
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnBooleanNodeValueChanged", "NodeName:%s, NodeValue:%d, [CameraID:%d]",
                 local8(name).constData(), bit, m_cameraId);
    const QString detail =
        tr("Node '%1':failed to save value '%2'. %3").arg(name).arg(bit).arg(task->GetLastErrorText());
    return FinishWrite(ok, name, detail, true);
}

bool QFeaturesWidget::OnCommandNodeBtnClicked(const QString& name)
{
    if (name == QLatin1String("AcquisitionStart") && m_acquisitionStopped) {
        // The client has just stopped acquisition: a start queued behind that stop is dropped.
        m_acquisitionStopped = false;
        // The flag is cleared first, so one start is dropped and the next goes through. No box and
        // no re-read follow, because nothing was sent.
        return false;
    }
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    m_lastSetFeature = name;
    const bool ok = task->SetCommandNodeValue(name);
    // A reset skips FinishWrite, whose re-read would go to a camera that is rebooting. The three
    // timers are stopped for the same reason, since an earlier write may have left one pending.
    if (ok && name == QLatin1String("DeviceReset")) {
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnCommandNodeBtnClicked", "NodeName:%s, [CameraID:%d]",
                 local8(name).constData(), m_cameraId);
        m_noCacheTimer->stop();
        m_invalidatorTimer->stop();
        m_refreshTimer->stop();
        m_resetDone = true;
        CloseEditor(false, false);
        m_model->SetEditable(false);
        ShowLastingNotice(tr("The camera is about to reboot. Reconnect the\ncamera later."), 5);
        // Here the result tells whether the camera still has a tree widget, not whether the
        // command worked, which is settled by now.
        return COMMONINTERFACE::hasFeatureTreeWidget(m_cameraId);
    }
    if (ok)
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnCommandNodeBtnClicked", "NodeName:%s, [CameraID:%d]",
                 local8(name).constData(), m_cameraId);
    const QString detail = tr("Node '%1': Failed to execute Node. %2").arg(name, task->GetLastErrorText());
    return FinishWrite(ok, name, detail, true);
}

bool QFeaturesWidget::OnIntegerNodeValueChanged(const QString& name, int64_t value)
{
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    m_lastSetFeature = name;
    if (name == QLatin1String("GevSCPSPacketSize") || name == QLatin1String("DeviceStreamChannelPacketSize")) {
        const int64_t optimal = int64_t(uint32_t(task->GetOptimalPacketSize()));
        // Only advises: after the box the value asked for is still written. With an optimum of
        // 1500, a value of 8000 is 6500 away and brings the box up if that exceeds
        // kPacketSizeTolerance; while grabbing no advice is given.
        if (std::llabs(value - optimal) > kPacketSizeTolerance && !task->IsGrabbing()) {
            ShowMessageBox(parentWidget(), tr("Recommended value: %1").arg(optimal), QString(), QString(), 1);
            if (!COMMONINTERFACE::hasFeatureTreeWidget(m_cameraId))
                return false;
        }
    }
    int status = 0;
    // A value past 32 bits (a 64-bit feature) goes whole, never cut to its low bits.
    const bool narrow = value >= 0 && value <= int64_t(UINT32_MAX);
    // 4294967295 still fits the 32-bit call; 4294967296 and -1 take the 64-bit one.
    const bool ok = narrow ? task->SetIntegerNodeValue(name, uint32_t(value), &status)
                           : task->SetLongLongNodeValue(name, value, &status);
    if (ok)
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnIntegerNodeValueChanged", "NodeName:%s, NodeValue:%d, [CameraID:%d]",
                 local8(name).constData(), int(value), m_cameraId);
    const QString detail = tr("Node '%1':failed to save value '%2'. %3").arg(name).arg(value).arg(task->GetLastErrorText())
        + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(QFunction::SdkToAppError(unsigned(status)));
    // While the camera is grabbing, a failed integer or float write brings up no box; the other
    // handlers show it regardless.
    return FinishWrite(ok, name, detail, !task->IsGrabbing());
}

bool QFeaturesWidget::OnEnumerationNodeValueChanged(const QString& name, uint32_t value)
{
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    m_lastSetFeature = name;
    // Turning trigger mode off tells the display before the write, so it expects frames again by
    // the time the camera can send them; turning it on tells the display last, after the write has
    // succeeded.
    const bool triggerMode = name == QLatin1String("TriggerMode");
    if (triggerMode && value == 0)
        task->SetDisplayTriggerMode(0);
    int status = 0;
    const bool ok = task->SetEnumNodeValue(name, value, &status);
    if (ok) {
        if (triggerMode && value == 1) {
            // The camera needs a moment in trigger mode before the display stops expecting frames.
            QThread::msleep(kTriggerModeSettleMs);
            task->SetDisplayTriggerMode(1);
        }
        // Emitted after the write has succeeded but before FinishWrite starts the re-read timer,
        // so a listener cannot count on refreshed values in the tree yet.
        if (name == QLatin1String("ImageCompressionMode"))
            emit SigCompressionModeChanged();
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnEnumerationNodeValueChanged",
                 "NodeName:%s, NodeValue:%d, [CameraID:%d]", local8(name).constData(), int(value), m_cameraId);
    }
    const QString detail = tr("Node '%1':failed to save value '%2'. %3").arg(name).arg(value).arg(task->GetLastErrorText())
        + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(QFunction::SdkToAppError(unsigned(status)));
    return FinishWrite(ok, name, detail, true);
}

bool QFeaturesWidget::OnFloatNodeValueChanged(const QString& name, float value)
{
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    m_lastSetFeature = name;
    // Stays 0 unless the call fills it in; it is then turned into the application's error code for
    // the last line of the detail.
    int status = 0;
    const bool ok = task->SetFloatNodeValue(name, value, &status);
    if (ok)
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnFloatNodeValueChanged", "NodeName:%s, NodeValue:%f, [CameraID:%d]",
                 local8(name).constData(), double(value), m_cameraId);
    const QString detail =
        tr("Node '%1':failed to save value '%2'. %3").arg(name).arg(double(value), 0, 'g', -1).arg(task->GetLastErrorText())
        + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(QFunction::SdkToAppError(unsigned(status)));
    return FinishWrite(ok, name, detail, !task->IsGrabbing());
}

bool QFeaturesWidget::OnStringRegNodeValueChanged(const QString& name, const QString& value)
{
    QCameraTask* task = Task();
    if (!task || name.isEmpty())
        return false;
    m_lastSetFeature = name;
    int status = 0;
    const bool ok = task->SetStringNodeValue(name, value, &status);
    if (ok)
        EVLOG_AT(3, "ZEL", "QFeaturesWidget::OnStringRegNodeValueChanged", "NodeName:%s, NodeValue:%s, [CameraID:%d]",
                 local8(name).constData(), local8(value).constData(), m_cameraId);
    // All three texts go in through one arg() call, so a "%3" typed into the value stays as typed
    // instead of being replaced by the error text.
    const QString detail = tr("Node '%1':failed to save value '%2'. %3").arg(name, value, task->GetLastErrorText())
        + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(QFunction::SdkToAppError(unsigned(status)));
    return FinishWrite(ok, name, detail, true);
}
