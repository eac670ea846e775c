#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// What the program keeps between runs, in the user's configuration folder
// (~/.config/Tessarine/Tessarine.conf): the sheet view's choices and place,
// and the sheets opened last. Nothing here changes what opening a sheet
// fills in on the main window.
std::unique_ptr<QSettings> keptSettings();

// The sheets opened last, newest first, at most `recentSheetsKept` of them.
inline constexpr int recentSheetsKept = 10;
QStringList recentSheets();
void addRecentSheet(const QString& path);
void removeRecentSheet(const QString& path);
