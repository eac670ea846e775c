#pragma once

#include "main_window/dialogs.h"

#include <QList>

#include <functional>

// Answers the window's dialogs from queued answers and records every box.
class FakeDialogs : public Dialogs {
  public:
    std::optional<QString> openPicture(QWidget*) override { return next(openAnswers); }
    std::optional<QString> openSheet(QWidget*) override { return next(sheetAnswers); }
    std::optional<QString> browseFolder(QWidget*) override { return next(folderAnswers); }
    std::optional<QString> saveAnimation(QWidget*) override { return next(animationAnswers); }
    void showMessage(QWidget* owner, const MessageBoxSpec& box) override
    {
        owners.append(owner);
        boxes.append(box);
        if (whileShown)
            whileShown();
    }

    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> sheetAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<QString>> animationAnswers;
    QList<MessageBoxSpec> boxes;
    QList<QWidget*> owners;
    // Runs while a box is up, as if the user looked before dismissing it.
    std::function<void()> whileShown;

  private:
    static std::optional<QString> next(QList<std::optional<QString>>& answers)
    {
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};
