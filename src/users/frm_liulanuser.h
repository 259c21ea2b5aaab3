#pragma once

#include "ui/screen.h"

#include <memory>

class RecordGrid;

namespace Ui {
class Frm_LiulanUser;
}

// Lists the accounts. Its grid is also the user data source of the other account
// screens (users/usersource.h), which is why it can exist without being shown.
class Frm_LiulanUser : public ui::Screen
{
    Q_OBJECT
public:
    // Starts with every account sorted by 用户名, read at once.
    explicit Frm_LiulanUser(QWidget *parent = nullptr);
    ~Frm_LiulanUser() override;

    RecordGrid &grid() const;
    // Re-reads the grid's record source; its first row becomes the current row.
    // Throws DbError.
    void requery();

private:
    void back();

    std::unique_ptr<Ui::Frm_LiulanUser> m_ui;
};
