#pragma once

#include "ui/filechooser.h"

#include <QStringList>

// Gives the file a user would have chosen in the file dialogs, and keeps their titles.
class FakeChooser : public ui::FileChooser
{
public:
    FakeChooser() { ui::installFileChooser(this); }
    ~FakeChooser() override { ui::installFileChooser(nullptr); }

    QString saveFile(QWidget *, const QString &title, const QString &, const QString &, const QString &) override
    {
        titles << title;
        return answer;
    }
    QString openFile(QWidget *, const QString &title, const QString &) override
    {
        titles << title;
        return answer;
    }

    QString answer;
    QStringList titles;
};
