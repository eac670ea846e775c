/*
 * Implements SpinEdit on the line edit that QAbstractSpinBox owns: value, text and their setters
 * all read or write that edit's text, so its textChanged is the one change signal. Stepping works
 * on the parsed value, and validation filters characters only.
 */
#include "main_window/spin_edit.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <climits>

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAccelerated(true);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

int SpinEdit::value() const
{
    bool ok = false;
    const int v = lineEdit()->text().toInt(&ok);
    return ok ? v : 0;
}

void SpinEdit::setValue(int value)
{
    setText(QString::number(value));
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString& text)
{
    // An equal text is not set again, which keeps setValue with the value already shown from
    // firing textChanged.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void SpinEdit::stepBy(int steps)
{
    // Summed in 64 bits and clamped, so a step past INT_MAX stays at INT_MAX instead of wrapping
    // to INT_MIN.
    const long long next = std::clamp<long long>(static_cast<long long>(value()) + steps, INT_MIN, INT_MAX);
    setValue(static_cast<int>(next));
    selectAll();
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    const QChar decimal = locale().decimalPoint().front();
    for (const QChar c : input)
        if ((c < u'0' || c > u'9') && c != u'+' && c != u'-' && c != decimal)
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}
