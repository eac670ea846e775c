#pragma once

#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <optional>

// The one local file a drop carries, if it carries exactly one: what the
// windows open when a file is dropped on them.
inline std::optional<QString> droppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    return urls.front().toLocalFile();
}
