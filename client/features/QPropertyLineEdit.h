// QPropertyLineEdit: the one-line value editor of the feature tree and of the integer
// control. It knows the kind of value it holds and, when asked, turns the typed text into
// a typed value, correcting or restoring the text where the kind requires.
#pragma once

#include "JUXCustomEdits.h"

#include <QString>
#include <QVariant>

#include <cstdint>

enum PropertyEditKind : int {
    PROPERTY_EDIT_TEXT = 0,
    PROPERTY_EDIT_FLOAT = 1,
    PROPERTY_EDIT_INT64 = 2,
    PROPERTY_EDIT_HEX = 3,
    PROPERTY_EDIT_IPV4 = 4,
    PROPERTY_EDIT_MASK = 5,
    PROPERTY_EDIT_MAC = 6,  // shown only; never yields a value
};

class QPropertyLineEdit : public JUXCustomLineEdit
{
public:
    explicit QPropertyLineEdit(QWidget* parent = nullptr);

    void SetValueText(const QString& text, int kind);
    // Maximum first. Each range setter also sets the kind.
    void SetFloatRange(float maximum, float minimum);
    void SetIntRange(int64_t maximum, int64_t minimum);
    // Bytes of the encoding in the cameras' code page, terminating zero included; sets the text kind.
    void SetMaxLength(int length);
    // True with the value when the text yields a new one; false when nothing is to be written.
    bool GetValue(QVariant& value);

    int GetKind() const { return m_kind; }

private:
    int m_kind = PROPERTY_EDIT_TEXT;
    QString m_lastText;
    float m_floatMaximum = 0.0f;
    float m_floatMinimum = 0.0f;
    int m_maxLength = 512;
    int64_t m_intMaximum = 0;
    int64_t m_intMinimum = 0;
};
