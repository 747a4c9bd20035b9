#pragma once

#include "records/deductibility_rules.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kovalta {

class CompanyRepository;

// "Reglas de deducibilidad": the company's caps by date, one row per date,
// edited by the administrador and saved as a whole.
class DeductibilityRulesCard : public QFrame {
    Q_OBJECT
public:
    DeductibilityRulesCard(CompanyRepository* repository, int maxWidth, QWidget* parent = nullptr);

    QCoro::Task<> refresh();
    QCoro::Task<> save();

    // Rows as typed: the date, then the caps in pesos (blank lodging: no cap).
    // Throws ArgumentError naming the row and the column.
    static DeductibilityRuleTable parseRows(const QList<QStringList>& rows);
    static QList<QStringList> rowsOf(const DeductibilityRuleTable& table);

private:
    void _show(const DeductibilityRuleTable& table);
    QList<QStringList> _typedRows() const;
    void _say(const QString& error, const QString& success);

    CompanyRepository* _repository;
    bool _isSaving = false;
    QTableWidget* _table;
    QLabel* _error;
    QLabel* _success;
    QPushButton* _save;
};

}  // namespace kovalta
