#pragma once

#include <QString>

// The application's title, used for the default error box; on this platform it
// is kept as a value of our own, since Qt would append a display name to every
// window title.
inline constexpr const char* applicationTitle = "Tessarine  by Orvald";
inline constexpr const char* windowCaption = "Tessarine   by Orvald";
inline constexpr const char* errorBoxCaption = "Tessarine";

// The default error box's text: the error's own, with a full stop added when
// its last character sorts after '.'.
inline QString defaultErrorText(QString text)
{
    if (!text.isEmpty() && text.back() > u'.')
        text += u'.';
    return text;
}
