#pragma once

#include "exchange/filechooser.h"

#include <QStringList>

// Gives the file a user would have chosen in the file dialogs, and keeps their titles.
class FakeChooser : public exchange::FileChooser
{
public:
    FakeChooser() { exchange::installFileChooser(this); }
    ~FakeChooser() override { exchange::installFileChooser(nullptr); }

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
