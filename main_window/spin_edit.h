#pragma once

#include <QAbstractSpinBox>

// An integer entry with up and down buttons, a step of 1 and no limits. Typing
// is limited to digits, '+', '-' and the decimal separator; a text that is not
// a 32-bit integer reads as 0. textChanged fires whenever the text changes,
// by typing or by setValue, and setValue with the value already shown fires
// nothing.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY textChanged USER true)

  public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int value() const;
    void setValue(int value);
    QString text() const;
    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;

  signals:
    void textChanged();

  protected:
    StepEnabled stepEnabled() const override;
};
