// Helpers of the camera-operation, dispatcher and cross-line tests on top of the shell
// fixture: what the message log received, the boxes shown, where a camera's widgets are.
#pragma once

#include "ShellFixture.h"

#include "CameraInfoView.h"
#include "JUXCustomPushButton.h"
#include "LogCapture.h"
#include "QFeaturesWidget.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELCollectionWidget.h"
#include "ZELEventLogWidget.h"
#include "ZELMultiRenderWidget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMetaObject>

#include <memory>

namespace shelltest {

struct LogLine {
    int level;
    QString source;
    QString text;
};

class CameraShellTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_logConnection = QObject::connect(QFunction::GetInstance(), &QFunction::SigShowMessage,
                                           [this](int level, QString source, QString text) {
                                               logLines.append({level, source, text});
                                           });
    }
    void TearDown() override
    {
        QObject::disconnect(m_logConnection);
        ShellTest::TearDown();
        if (m_ownCameraSet) {
            qunsetenv("DORV_SIM_CAMERAS");
            WOXSIM_Reset();
        }
    }

    // Replaces the simulated camera set by the given SimCameras.ini text (before the window
    // is built).
    void useCameraSet(const QByteArray& ini)
    {
        const QString path = tempPath(QStringLiteral("SimCameras.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        qputenv("DORV_SIM_CAMERAS", path.toLocal8Bit());
        m_ownCameraSet = true;
        WOXSIM_Reset();
    }

    static QByteArray serialOf(const StructDeviceInfo& record)
    {
        const CameraInfoView view(record.cameraInfo);
        const QString serial = record.transportLayer == TransportUSB3 ? view.usbSerialNumber("UTF-8")
                                                                       : view.gigeSerialNumber("UTF-8");
        return serial.toUtf8();
    }

    // Gives the camera small frames at a modest rate before it is opened, for tests that
    // only need its pictures to arrive: a full-size stream at the link's rate takes the cores
    // of a sanitizer build on a busy machine, and a recording's queue of two seconds of it
    // is hundreds of megabytes to map and fill.
    static ::testing::AssertionResult useSmallFrames(const StructDeviceInfo& record)
    {
        const QByteArray serial = serialOf(record);
        const char* const features[][2] = {
            {"Width", "320"}, {"Height", "240"}, {"AcquisitionFrameRateEnable", "1"}, {"AcquisitionFrameRate", "20"}};
        for (const auto& f : features) {
            if (WOXSIM_SetFeature(serial.constData(), f[0], f[1]) != 0)
                return ::testing::AssertionFailure() << "camera " << serial.constData() << " refused " << f[0];
        }
        return ::testing::AssertionSuccess();
    }

    static QCameraTask* taskOf(int cameraId)
    {
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(cameraId);
        return entry ? entry->GetCameraTask() : nullptr;
    }

    // The SDK function was called since the last WOXSIM_ClearCallList.
    static bool sdkCalled(const char* function)
    {
        const size_t length = WOXSIM_GetCallList(nullptr, 0);
        QByteArray text(int(length) + 1, '\0');
        WOXSIM_GetCallList(text.data(), size_t(text.size()));
        return QByteArray(text.constData()).split('\n').contains(QByteArray(function));
    }

    // Steps a float feature in the features panel as an arrow key held in its box does: one
    // queued edit after another on the GUI thread, from `first` by `step`. Waits until every
    // edit was handled; how long they took goes to `tookMs`.
    static ::testing::AssertionResult stepFloatFeature(QFeaturesWidget* panel, const QString& name, double first,
                                                       double step, int steps, int timeoutMs, qint64* tookMs)
    {
        // Shared with the queued edits, which outlive this call when the wait gives up.
        const auto handled = std::make_shared<int>(0);
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < steps; ++i) {
            QMetaObject::invokeMethod(
                panel,
                [panel, name, value = first + step * i, handled] {
                    SetFeatureValue(panel, QStringLiteral("Float"), name, QVariant(value));
                    ++*handled;
                },
                Qt::QueuedConnection);
        }
        if (!dorvtest::waitUntil([&] { return *handled == steps; }, timeoutMs))
            return ::testing::AssertionFailure() << *handled << " of " << steps << " steps were handled";
        *tookMs = took.elapsed();
        return ::testing::AssertionSuccess();
    }

    QString nameOf(int cameraId) const { return deviceTree()->GetCameraName(cameraId); }
    ZELMultiRenderWidget* grid() const { return central()->findChild<ZELMultiRenderWidget*>(); }
    QZelToolBar* toolBar() const { return central()->findChild<QZelToolBar*>(); }
    ZELCollectionWidget* statusTable() const { return central()->findChild<ZELCollectionWidget*>(); }

    // Camera id of the cell in grid cell (0, 0); -2 when the cell is empty.
    int cameraInFirstCell() const
    {
        QRenderWidget* cell = grid()->GetRenderWidgetAt(0, 0);
        return cell ? cell->GetCameraID() : -2;
    }
    // The map holds a render cell of its own for the camera.
    static bool hasRenderCell(int cameraId)
    {
        auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
        return cell && cell->GetCameraID() == cameraId;
    }

    // A box with a detail shows the detail as its main text and the message below it: the
    // message is the record's detail then, else its text.
    static QString messageOf(const JUXCustomBoxRecord& r) { return r.detail.isEmpty() ? r.text : r.detail; }
    static QString detailOf(const JUXCustomBoxRecord& r) { return r.detail.isEmpty() ? QString() : r.text; }

    int boxCount(const QString& message) const
    {
        int n = 0;
        for (const JUXCustomBoxRecord& r : responder->records())
            n += messageOf(r) == message ? 1 : 0;
        return n;
    }
    const JUXCustomBoxRecord* box(const QString& message) const
    {
        for (const JUXCustomBoxRecord& r : responder->records()) {
            if (messageOf(r) == message)
                return &r;
        }
        return nullptr;
    }
    const LogLine* logLine(const QString& text) const
    {
        for (const LogLine& l : logLines) {
            if (l.text == text)
                return &l;
        }
        return nullptr;
    }

    // Opens the camera through the central window as the user does; acquiring when asked.
    ::testing::AssertionResult openThroughWindow(int cameraId, bool acquire = false)
    {
        if (!central()->OnOpenCamera(cameraId, true))
            return ::testing::AssertionFailure() << "open of camera " << cameraId << " failed";
        if (acquire) {
            central()->OnStartGrabbing(cameraId, true);
            QCameraTask* task = taskOf(cameraId);
            if (!task || !task->IsGrabbing())
                return ::testing::AssertionFailure() << "camera " << cameraId << " does not acquire";
        }
        return ::testing::AssertionSuccess();
    }

    QList<LogLine> logLines;
    dorvtest::LogCapture traces;

private:
    QMetaObject::Connection m_logConnection;
    bool m_ownCameraSet = false;
};

}  // namespace shelltest
