#include "ui/recordgrid.h"

#include "data/dialect.h"
#include "data/schema.h"
#include "ui/pagedquerymodel.h"
#include "ui/screen.h"

#include <QHeaderView>

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent), m_model(new PagedQueryModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumWidth(16);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) {
            selectRow(index.row());
            emit rowClicked();
        }
    });
}

void RecordGrid::setRecordSource(const Statement &statement)
{
    m_source = statement;
}

void RecordGrid::refresh()
{
    try {
        m_model->load(m_source);
    } catch (...) {
        applyColumnSettings();
        throw;
    }
    applyColumnSettings();
}

void RecordGrid::load(const Statement &statement)
{
    setRecordSource(statement);
    refresh();
}

int RecordGrid::rowCount() const
{
    return m_model->rowCount();
}

QStringList RecordGrid::fieldNames() const
{
    QStringList names = m_model->fieldNames();
    names.removeAll(schema::IdField);
    return names;
}

bool RecordGrid::hasCurrentRow() const
{
    return currentRow() >= 0;
}

int RecordGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void RecordGrid::setCurrentRow(int row)
{
    if (row >= 0 && row < rowCount())
        selectRow(row);
}

QSqlRecord RecordGrid::currentRecord() const
{
    return m_model->record(currentRow());
}

QString RecordGrid::currentText(const QString &field) const
{
    return dialect::displayText(currentRecord().value(field));
}

std::optional<qint64> RecordGrid::currentId() const
{
    const QSqlRecord record = currentRecord();
    if (record.indexOf(schema::IdField) < 0 || record.value(schema::IdField).isNull())
        return std::nullopt;
    return record.value(schema::IdField).toLongLong();
}

QSqlRecord RecordGrid::record(int row) const
{
    return m_model->record(row);
}

void RecordGrid::setColumnWidthsTwips(const QList<int> &widths)
{
    m_widthsTwips = widths;
    applyColumnSettings();
}

void RecordGrid::applyColumnSettings()
{
    const QStringList fields = m_model->fieldNames();
    int visible = 0;
    for (int column = 0; column < fields.size(); ++column) {
        const bool hidden = fields.at(column) == schema::IdField;
        setColumnHidden(column, hidden);
        if (!hidden && visible < m_widthsTwips.size())
            setColumnWidth(column, twips(m_widthsTwips.at(visible)));
        if (!hidden)
            ++visible;
    }
}
