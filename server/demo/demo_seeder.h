#pragma once

#include <QString>

namespace kovalta::server {

struct ServerContext;

// `--demo`: when the demo has not been created yet, creates a superadmin and a
// demo company with an administrator, an accountant and a collaborator (with
// trips, expenses and receipts), with
// generated passwords that are printed once and kept in demo-credentials.txt
// (readable only by its owner) in the data folder. Later starts only say where
// that file is.
void seedDemo(ServerContext& server);

QString demoCredentialsPath(const QString& dataDir);

}  // namespace kovalta::server
