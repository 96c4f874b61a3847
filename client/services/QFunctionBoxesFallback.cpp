// Used only while the control kit is not part of the build: boxes go to the log.
#include "QFunction.h"

#include "Evlog.h"

void QFunction::ShowMessageBox(QWidget*, const QString& text, const QString& detail, const QString&, int)
{
    EVLOG_AT(EVLOG_INFO, "ZEL", "QFunction::ShowMessageBox", "%s %s", qUtf8Printable(text), qUtf8Printable(detail));
}

#ifndef DORV_QFUNCTION_TOOL
void QFunction::OnShowPromptByThread(int, QString strMsg, QString strTextTitle)
{
    ShowMessageBox(nullptr, strMsg, strTextTitle);
}
#endif
