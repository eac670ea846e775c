#pragma once

#include <QProxyStyle>

// The application's hint timing: how long the pointer rests before a hint shows.
class HintStyle : public QProxyStyle {
  public:
    explicit HintStyle(int wakeUpDelay) : m_wakeUpDelay(wakeUpDelay) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_wakeUpDelay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    int m_wakeUpDelay;
};
