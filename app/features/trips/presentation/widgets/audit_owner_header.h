#pragma once

#include "core/widgets/card_button.h"
#include "features/trips/presentation/widgets/audit_grouping.h"

#include <optional>

namespace kovalta {

// The head of an owner's card in the audit tray: avatar, name, role, e-mail
// and department, the count of active trips and the chevron. Clicking it
// opens or closes the card; while open, the list draws the card around it
// and its trips, and it paints only its own contents.
class AuditOwnerHeader : public CardButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;

    explicit AuditOwnerHeader(QWidget* parent = nullptr);

    void setOwner(const AuditUserGroup& group, bool isSignedInUser, bool open);
    QString userId() const { return _user ? _user->id() : QString(); }
    bool isOpen() const { return _open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<User> _user;
    qsizetype _activeTrips = 0;
    bool _isSignedInUser = false;
    bool _open = false;
};

}  // namespace kovalta
