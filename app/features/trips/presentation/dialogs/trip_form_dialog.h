#pragma once

#include "core/widgets/form_dialog.h"
#include "records/user.h"
#include "records/trip.h"

#include <QDate>
#include <QList>
#include <QCoroTask>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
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
    // Stores the trip and answers it as stored (a new one gets its code). When
    // given, the form stays open until it ends and tells a failure itself.
    std::function<QCoro::Task<Trip>(Trip)> save;
};

// Creates or edits a trip: builds the record and, when given a save step, saves it.
class TripFormDialog : public FormDialog {
    Q_OBJECT
public:
    TripFormDialog(TripFormOptions options, QWidget* parent);
    // The trip built from the form (as stored, with a save step), or nothing when cancelled.
    static QCoro::Task<std::optional<Trip>> show(QWidget* context, TripFormOptions options = {});

    // The budget as typed: a point for decimals, no thousands separators; blanks around are ignored.
    static std::optional<double> parseBudget(const QString& text);
    bool isEditMode() const { return _options.tripToEdit.has_value(); }
    QDate startDate() const { return _startDate; }
    QDate endDate() const { return _endDate; }
    const std::optional<Trip>& result() const { return _result; }

    QCoro::Task<> _pickStartDate();
    QCoro::Task<> _pickEndDate();
    QCoro::Task<> _onSave();

private:
    bool _showsAssignee() const;
    bool _runFieldChecks();
    void _updateDateButtons();
    QPushButton* _dateButton(const QString& name, const QString& icon);

    TripFormOptions _options;
    QDate _startDate;
    QDate _endDate;
    std::optional<QString> _selectedUserId;
    // A new trip keeps one id across tries, so a retry cannot store it twice.
    QString _newId;
    std::optional<Trip> _result;

    QLineEdit* _name;
    QLineEdit* _origin;
    QLineEdit* _destination;
    QLineEdit* _budget;
    QPlainTextEdit* _notes;
    QComboBox* _assignee = nullptr;
    QRadioButton* _abroad;
    QCheckBox* _near;
    QPushButton* _startButton;
    QPushButton* _endButton;
    QLabel* _nameError;
    QLabel* _budgetError;
    QLabel* _assigneeError = nullptr;
};

}  // namespace kovalta
