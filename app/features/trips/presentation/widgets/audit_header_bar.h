#pragma once

#include "core/widgets/search_field.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kovalta {

// The audit tray's header: title, the count of active trips, the search
// field, the status filter and the toggle that keeps only trips with
// cancelled invoices.
class AuditHeaderBar : public QWidget {
    Q_OBJECT
public:
    // From this width on the long hint fits the search field beside both filters.
    static constexpr int kWideHintWidth = 1000;

    explicit AuditHeaderBar(int statusFilter, QWidget* parent = nullptr);

    void setActiveTripCount(qsizetype count);
    QLineEdit* searchField() const { return _search; }

Q_SIGNALS:
    // The text without surrounding blanks.
    void searchChanged(const QString& query);
    void statusFilterChanged(int filter);
    void cancelledInvoicesFilterChanged(bool onlyThose);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* _count;
    SearchField* _search;
};

}  // namespace kovalta
