#pragma once

#include "records/company.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kovalta {

class ElidedLabel;

struct CompanyCardActions {
    std::function<void(const Company&)> toggleStatus;
    std::function<void(const Company&)> edit;
    std::function<void(const Company&)> manageUsers;
};

// One company of the console: initial, name, status, identification line,
// the status menu and the edit and users buttons.
class CompanyCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 128;

    CompanyCard(const CompanyCardActions* actions, QWidget* parent = nullptr);
    void setCompany(const Company& company);
    const Company& company() const { return *_company; }

    // "RFC: {rfc} • Contacto: {email or "Sin correo"} • Tel: {phone or "N/A"}"
    static QString detailLine(const Company& company);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CompanyCardActions* _actions;
    std::optional<Company> _company;
    ElidedLabel* _name;
    QLabel* _status;
    ElidedLabel* _details;
    QToolButton* _menu;
    QPushButton* _edit;
    QPushButton* _users;
};

}  // namespace kovalta
