#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace ui {

// Work on more rows than this (writing an export, reading, checking or storing an import)
// shows its progress and can be cancelled.
constexpr qint64 ProgressFromRows = 10000;

// The window long work shows while it runs (writing a report or an export, reading and
// checking an import): what it does, how far it has come, and "取消". Modal to the window
// of `parent`; it appears once `showFrom` steps are done, so that short work shows none,
// and closes when it goes.
class ProgressWindow
{
public:
    // `total` steps (0: not known, the bar only shows that work goes on).
    ProgressWindow(QWidget *parent, const QString &title, qint64 total, qint64 showFrom = 0,
                   const QString &objectName = {});
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    // A new stage of the work, with a total of its own; a window not shown yet appears once
    // `showFrom` of its steps are done.
    void restart(qint64 total, qint64 showFrom);
    // `done` steps of the total are done, `label` says which; lets the window answer the
    // user. False once the user has pressed "取消".
    bool advance(const QString &label, qint64 done);

private:
    QWidget *m_parent;
    QString m_title;
    QString m_objectName;
    qint64 m_total;
    qint64 m_showFrom;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace ui
