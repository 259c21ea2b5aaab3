#pragma once

#include "ui/screen.h"

#include <QStringList>
#include <memory>

namespace Ui {
class frm_ShuoMing;
}

// The operating instructions: a fixed text, closed with the close box.
class frm_ShuoMing : public ui::Screen
{
    Q_OBJECT
public:
    static const QStringList Paragraphs;

    explicit frm_ShuoMing(QWidget *parent = nullptr);
    ~frm_ShuoMing() override;

private:
    std::unique_ptr<Ui::frm_ShuoMing> m_ui;
};
