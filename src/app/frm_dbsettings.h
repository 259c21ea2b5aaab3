#pragma once

#include "app/dbsettings.h"
#include "ui/screen.h"

#include <memory>
#include <optional>

namespace Ui {
class Frm_DbSettings;
}

// The administrator's choice of the database this PC opens at its next start: a file of its
// own, or a database on a server that the office's PCs share.
class Frm_DbSettings : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_DbSettings(QWidget *parent = nullptr);
    ~Frm_DbSettings() override;

private:
    // Only the boxes of the chosen kind of database take input.
    void showChosenKind();
    void browse();
    void testConnection();
    void save();
    // What the boxes say; nullopt, the user told why, while something needed is missing.
    std::optional<app::DbChoice> typedChoice();

    std::unique_ptr<Ui::Frm_DbSettings> m_ui;
};
