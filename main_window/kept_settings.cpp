/*
 * Each call opens its own QSettings under the organisation and application name "Tessarine"; the
 * recent sheets are read, edited and written back whole under one key.
 */
#include "main_window/kept_settings.h"

#include <QFileInfo>

namespace {

const QString recentKey = QStringLiteral("recentSheets");

} // namespace

std::unique_ptr<QSettings> keptSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Tessarine"), QStringLiteral("Tessarine"));
}

QStringList recentSheets()
{
    return keptSettings()->value(recentKey).toStringList();
}

void addRecentSheet(const QString& path)
{
    // Stored absolute so that one file reached by different relative paths is kept once; removeAll
    // then prepend moves a known sheet to the front.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList sheets = recentSheets();
    sheets.removeAll(absolute);
    sheets.prepend(absolute);
    while (sheets.size() > recentSheetsKept)
        sheets.removeLast();
    keptSettings()->setValue(recentKey, sheets);
}

void removeRecentSheet(const QString& path)
{
    QStringList sheets = recentSheets();
    // The path must match the stored text, which addRecentSheet made absolute.
    sheets.removeAll(path);
    keptSettings()->setValue(recentKey, sheets);
}
