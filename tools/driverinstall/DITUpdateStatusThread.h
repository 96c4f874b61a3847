// One look at the two drivers, off the GUI thread: the GigE Vision filter driver is
// installed when its device opens; the USB3 Vision package when its installed file exists.
#pragma once

#include <QString>
#include <QThread>

class DITUpdateStatusThread : public QThread
{
    Q_OBJECT
public:
    explicit DITUpdateStatusThread(const QString& usbInstalledPath, QObject* parent = nullptr);
    ~DITUpdateStatusThread() override;

signals:
    void SigUpdateStaus(bool bInstallGige, bool bInstallUsb);

protected:
    void run() override;

private:
    const QString m_usbPath;  // set once before the first start, read only by run
};
