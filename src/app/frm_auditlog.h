#pragma once

#include "records/audit.h"
#include "ui/screen.h"

#include <memory>
#include <optional>

namespace reports {
struct TrailSlipContent;
}

namespace Ui {
class Frm_AuditLog;
}

// The administrator's view of the trail (操作记录): the entries that match the filters, newest
// first, in the paged grid; the chosen entry in full below it; the check of the chain against
// this PC's witness (records/witness) and a confirmation slip; the slip printed or saved.
class Frm_AuditLog : public ui::Screen
{
    Q_OBJECT
public:
    // Starts with every entry, newest first.
    explicit Frm_AuditLog(QWidget *parent = nullptr);
    ~Frm_AuditLog() override;

private:
    void find();
    void showChosen();
    void checkTrail();
    void compareSlip();
    void printSlip();
    void saveSlip();
    // The whole chain walked with the progress window; nullopt when the user gave up.
    std::optional<audit::Verdict> walkChain(const QList<qint64> &wanted);
    // The check, told: the chain, this PC's witness, and `slip` when given.
    void runCheck(const std::optional<audit::Mark> &slip);
    // What a slip of the trail as it is now says; nullopt (told why) when none can be made.
    std::optional<reports::TrailSlipContent> slipContent();

    std::unique_ptr<Ui::Frm_AuditLog> m_ui;
};
