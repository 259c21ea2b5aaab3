/*
 * Shows the fixed operating instructions. The constructor builds the form and sets the standard
 * fonts. It then joins the Paragraphs list with line breaks into the rich text box and gives the
 * window its size.
 */
#include "app/frm_shuoming.h"

#include "ui_frm_shuoming.h"

// Each entry becomes one line of the text. The empty QString() entries produce blank lines between
// groups of buttons.
const QStringList frm_ShuoMing::Paragraphs = {
    QStringLiteral("操作说明："),
    QStringLiteral("\t"),
    QStringLiteral("    在下拉菜单栏中选择菜单.入库学号是唯一的，如果有重复，请修改后再保存；入库时间默认当天时间，也可点击下拉箭头选择其他时间；序号是自动编号的，每张入库单中不能有重复的序号;输入后按回车键，信息将保存到下面的表格中。"),
    QStringLiteral("    修改  ：先选中某项或此项所在的行，单击修改按钮,然后修改其中的值，入库学号最好不要修改；"),
    QStringLiteral("    删除  ：删除按钮，单击此按钮将删除当前选中的记录。"),
    QString(),
    QStringLiteral("    确定  ：检查表格中的各项值正确无误后，保存此入库资料，提示添加成功，回答'是'，点击确定按钮保存，保存后将关闭入库窗口。"),
    QStringLiteral("    退出  ：退出按钮，点击退出按钮，将退出刚才操作。"),
    QString(),
    QStringLiteral("    查询  ：查询按钮，点此按钮将查询所要查询信息资料，如果表格中有记录，将显示出所查的信息。"),
};

frm_ShuoMing::frm_ShuoMing(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::frm_ShuoMing>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->RichTextBox1->setFont(ui::songFont(14.5));
    m_ui->RichTextBox1->setPlainText(Paragraphs.join(QLatin1Char('\n')));
    finishSetup(9210, 6390);
}

frm_ShuoMing::~frm_ShuoMing() = default;
