#pragma once

#include "core/widgets/search_field.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kovalta {

// The audit tray's header: title, the count of active trips, the search
// field and the status filter.
class AuditHeaderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideHintWidth = 650;

    explicit AuditHeaderBar(int statusFilter, QWidget* parent = nullptr);

    void setActiveTripCount(qsizetype count);
    QLineEdit* searchField() const { return _search; }

Q_SIGNALS:
    // The text without surrounding blanks.
    void searchChanged(const QString& query);
    void statusFilterChanged(int filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* _count;
    SearchField* _search;
};

}  // namespace kovalta
