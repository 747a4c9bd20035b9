#pragma once

#include "core/widgets/app_dialog.h"
#include "features/auth/domain/models/user.h"
#include "features/trips/domain/models/trip.h"

#include <QDate>
#include <QList>
#include <QCoroTask>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kovalta {

struct TripFormOptions {
    // Absent when a trip is created.
    std::optional<Trip> tripToEdit;
    // Who creates the trip.
    QString usuarioId = QStringLiteral("admin-default");
    // Whether the creator chooses the trip's collaborator among assignableUsers.
    bool allowAssignment = false;
    QList<User> assignableUsers;
};

// Creates or edits a trip. It only builds the record; the caller saves it.
class TripFormDialog : public AppDialog {
    Q_OBJECT
public:
    TripFormDialog(TripFormOptions options, QWidget* parent);
    // The trip built from the form, or nothing when cancelled.
    static QCoro::Task<std::optional<Trip>> show(QWidget* context, TripFormOptions options = {});

    // The budget as typed: a point for decimals, no thousands separators; blanks around are ignored.
    static std::optional<double> parseBudget(const QString& text);
    bool isEditMode() const { return _options.tripToEdit.has_value(); }
    QDate startDate() const { return _startDate; }
    QDate endDate() const { return _endDate; }
    const std::optional<Trip>& result() const { return _result; }

    QCoro::Task<> _pickStartDate();
    QCoro::Task<> _pickEndDate();
    void _onSave();

private:
    bool _showsAssignee() const;
    bool _runFieldChecks();
    void _updateDateButtons();
    QPushButton* _dateButton(const QString& name, const QString& icon);

    TripFormOptions _options;
    QDate _startDate;
    QDate _endDate;
    std::optional<QString> _selectedUserId;
    std::optional<Trip> _result;

    QLineEdit* _name;
    QLineEdit* _origin;
    QLineEdit* _destination;
    QLineEdit* _budget;
    QPlainTextEdit* _notes;
    QComboBox* _assignee = nullptr;
    QPushButton* _startButton;
    QPushButton* _endButton;
    QLabel* _nameError;
    QLabel* _budgetError;
    QLabel* _assigneeError = nullptr;
};

}  // namespace kovalta
