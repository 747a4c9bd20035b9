#pragma once

#include "features/expenses/domain/services/excel_export_service.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace kovalta {

// The day columns of the form: one per trip day, at least six.
struct ReportDays {
    static constexpr int kMinimumColumns = 6;

    QDate start;
    int tripDays = 1;
    int columns = kMinimumColumns;

    // An end before the start still makes a one-day trip.
    static ReportDays between(QDate start, QDate end);
    // Days before the trip fall in the first column, days after it in the last.
    int indexOf(QDate day) const;
};

// Amounts in whole cents by section, row and day column.
class ReportAggregation {
public:
    struct Row {
        QString name;
        QList<std::int64_t> cents;  // one per day column
    };

    explicit ReportAggregation(int dayColumns) : _dayColumns(dayColumns) {}

    void add(const QString& sectionKey, const QString& rubro, int dayIndex, std::int64_t cents);
    std::int64_t totalCents() const { return _totalCents; }

    // The rows printed for a section: its fixed rows, then the others in the
    // order they first occurred; only the default row, all zeros, when
    // nothing above zero was spent in the section.
    QList<Row> rowsFor(const ExportCategorySection& section) const;

private:
    struct Section {
        QStringList order;
        QHash<QString, QList<std::int64_t>> rows;
    };
    int _dayColumns;
    std::int64_t _totalCents = 0;
    QHash<QString, Section> _sections;
};

}  // namespace kovalta
