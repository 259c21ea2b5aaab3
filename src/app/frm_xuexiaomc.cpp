/*
 * Edits the school name kept in the settings. The constructor loads the stored name into the box.
 * save, run by the save button or by Enter, refuses control characters, stores the trimmed text
 * and closes the dialog as accepted.
 */
#include "app/frm_xuexiaomc.h"

#include "engine/dberror.h"
#include "records/settings.h"
#include "ui/prompt.h"
#include "ui_frm_xuexiaomc.h"

#include <algorithm>

Frm_XueXiaoMC::Frm_XueXiaoMC(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::Frm_XueXiaoMC>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->Text1->setMaxLength(MaxLength);
    connect(m_ui->Command1, &QPushButton::clicked, this, &Frm_XueXiaoMC::save);
    connect(m_ui->Text1, &QLineEdit::returnPressed, this, &Frm_XueXiaoMC::save);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::reject);
    setCancelButton(m_ui->Command2);
    finishSetup(6030, 2190);
    // A failed read is reported, but the dialog still opens, so a name can be typed and saved.
    try {
        m_ui->Text1->setText(settings::value(settings::SchoolName));
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

Frm_XueXiaoMC::~Frm_XueXiaoMC() = default;

void Frm_XueXiaoMC::save()
{
    // A line break or another control character would break the receipt's title line.
    const QString name = m_ui->Text1->text().trimmed();
    if (std::any_of(name.begin(), name.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        })) {
        ui::tell(QStringLiteral("学校名称中不能有控制字符，请重新输入！"), QStringLiteral("警告"));
        m_ui->Text1->setFocus();
        return;
    }
    // An empty name is stored too, which clears the name. On a storage error the dialog stays open
    // with the typed text kept.
    try {
        settings::setValue(settings::SchoolName, name);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    ui::tell(name.isEmpty() ? QStringLiteral("已清除学校名称，收据将不印学校名称。")
                            : QStringLiteral("学校名称已保存。"));
    accept();
}
