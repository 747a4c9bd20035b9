#pragma once

#include "core/widgets/app_section.h"

namespace kovalta {

class SessionService;
class UsersRepository;

// The company's people and their roles, for those who may manage them.
AppSection usersSection(UsersRepository* users, SessionService* session);

// Asks before signing out; the session's listeners take it from there.
QCoro::Task<> askToSignOut(QWidget* host, SessionService* session);

}  // namespace kovalta
