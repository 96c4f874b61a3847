#include "DITUpdateStatusThread.h"

#include "GevFilterClient.h"

#include <QFileInfo>

DITUpdateStatusThread::DITUpdateStatusThread(const QString& usbInstalledPath, QObject* parent)
    : QThread(parent), m_usbPath(usbInstalledPath)
{
}

DITUpdateStatusThread::~DITUpdateStatusThread()
{
    wait();
}

void DITUpdateStatusThread::run()
{
    const bool gige = probeGevFilterDriver() == GevFilterStatus::Ok;
    const bool usb = !m_usbPath.isEmpty() && QFileInfo(m_usbPath).isFile();
    emit SigUpdateStaus(gige, usb);
}
