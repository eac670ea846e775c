#pragma once

#include "main_window/dialogs.h"

#include <QList>

// Answers the window's dialogs from queued answers and records every box.
class FakeDialogs : public Dialogs {
public:
    std::optional<QString> openPicture(QWidget*) override { return next(openAnswers); }
    std::optional<QString> browseFolder(QWidget*) override { return next(folderAnswers); }
    void showMessage(QWidget* owner, const MessageBoxSpec& box) override
    {
        owners.append(owner);
        boxes.append(box);
    }

    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<MessageBoxSpec> boxes;
    QList<QWidget*> owners;

private:
    static std::optional<QString> next(QList<std::optional<QString>>& answers)
    {
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};
