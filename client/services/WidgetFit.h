// Widths that let a field show its whole value: number fields are sized for the largest
// value they can hold, in the font and style they are drawn with, whatever the language.
#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;

namespace WidgetFit {

// The width `edit` needs to show `text` whole, frame, style padding and margins included.
int LineEditWidthFor(const QLineEdit* edit, const QString& text);

// Makes the width that shows the longest of `texts` whole the minimum width of `edit`.
void FitLineEdit(QLineEdit* edit, const QStringList& texts);

}  // namespace WidgetFit
