#pragma once

#include "ui/screen.h"

#include <memory>

class QListWidgetItem;

namespace Ui {
class Frm_DelUser;
}

// Lists the user names and deletes the chosen account through the user data source.
class Frm_DelUser : public ui::Screen
{
    Q_OBJECT
public:
    explicit Frm_DelUser(QWidget *parent = nullptr);
    ~Frm_DelUser() override;

private:
    void pointAtSelection();
    void deleteSelected();
    void removeEntry(QListWidgetItem *entry);

    std::unique_ptr<Ui::Frm_DelUser> m_ui;
};
