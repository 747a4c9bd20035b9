#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kovalta {

// The local SQLite file "Kovalta/kovalta.db" in the user's documents folder:
// created, migrated to the current schema and seeded with the default
// accounts when opened, then kept open for the life of the process.
class AppDatabase {
public:
    static constexpr int kSchemaVersion = 8;

    static AppDatabase& instance();

    // The open database; opens, creates or migrates and seeds it on the first
    // call. Throws AppError saying what failed; the connection is then closed
    // and the next call starts over.
    QSqlDatabase initialize();
    bool isOpen() const;

    // Inserts the three default accounts when missing and restores their seed
    // values (the PIN from the installation's settings) otherwise.
    static void seedDefaultUsers(QSqlDatabase& executor);

    // Releases the connection. The application never calls it (the database
    // lives as long as the process); tests use it to start from a clean state.
    void close();

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

protected:
    static QString _resolveDatabasePath();
    static void _onConfigure(QSqlDatabase& db);
    static void _onCreate(QSqlDatabase& db, int version);
    static void _onUpgrade(QSqlDatabase& db, int oldVersion, int newVersion);

private:
    AppDatabase() = default;
    static QSqlDatabase open(const QString& path);
    static void prepareSchema(QSqlDatabase& db);
};

}  // namespace kovalta
