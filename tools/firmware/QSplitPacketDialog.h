// "Split Packet": lists the models of a multi-model firmware package and saves the part of
// the chosen model as a package of its own.
#pragma once

#include "Binfold.h"

#include "JUXCustomMainWindow.h"

#include <QVector>

class JUXCustomLineEdit;
class JUXCustomPushButton;
class QTableWidget;

class QSplitPacketDialog : public JUXCustomMainWindow
{
    Q_OBJECT
public:
    explicit QSplitPacketDialog(QWidget* parent = nullptr);

    QTableWidget* modelTable() const { return m_table; }
    JUXCustomLineEdit* packageEdit() const { return m_package; }
    JUXCustomLineEdit* targetEdit() const { return m_target; }

public slots:
    void OnBtnSelectBig();
    void OnBtnSelectSmall();
    void OnGenerateBtn();

private:
    void prompt(const QString& text);

    QTableWidget* m_table = nullptr;
    JUXCustomLineEdit* m_package = nullptr;
    JUXCustomLineEdit* m_target = nullptr;
    QVector<BinfoldModel> m_models;
};
