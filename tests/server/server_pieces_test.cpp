// Small pure pieces of the server, checked directly.

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "auth/access_rules.h"
#include "config/server_config.h"
#include "core/api_error.h"
#include "core/json_body.h"
#include "core/fair_semaphore.h"
#include "files/file_names.h"
#include "store/database.h"

using namespace kovalta::server;

struct FileNameCase {
    const char* name;
    const char* given;
    const char* stored;
};

class FileNameSanitising : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FileNameSanitising, KeepsOnlyASafeBaseName) {
    EXPECT_EQ(sanitiseFileName(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameSanitising,
                         ::testing::Values(FileNameCase{"plain", "factura-01_A.pdf", "factura-01_A.pdf"},
                                           FileNameCase{"accents", "Recibo Señor Gómez.xml", "Recibo_Senor_Gomez.xml"},
                                           FileNameCase{"unix_path", "../../etc/passwd", "passwd"},
                                           FileNameCase{"windows_path", "C:\\Users\\ana\\foto.jpg", "foto.jpg"},
                                           FileNameCase{"hidden", "..htaccess", "htaccess"},
                                           FileNameCase{"quotes_and_slashes", "a\"b;c<d>.pdf", "a_b_c_d_.pdf"},
                                           FileNameCase{"only_symbols", "¿?¡!", "archivo"},
                                           FileNameCase{"empty", "", "archivo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameSanitising, CutsLongNamesKeepingTheExtension) {
    const QString stored = sanitiseFileName(QString(300, u'a') + QStringLiteral(".pdf"));
    EXPECT_EQ(stored.size(), 100);
    EXPECT_TRUE(stored.endsWith(QStringLiteral(".pdf")));
}

TEST(ServedContentType, ComesFromTheAllowListOnly) {
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.PDF")), QStringLiteral("application/pdf"));
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.xml")), QStringLiteral("application/xml"));
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.jpeg")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.webp")), QStringLiteral("image/webp"));
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.html")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(contentTypeForFileName(QStringLiteral("a.svg")), QStringLiteral("application/octet-stream"));
}

TEST(DatabaseLocationParsing, ReadsPostgresAddresses) {
    const auto location =
        DatabaseLocation::parse(QStringLiteral("postgres://ana:s3cr%40to@db.interna:6543/viaticos?sslmode=require"));
    EXPECT_EQ(location.engine, Engine::Postgres);
    EXPECT_EQ(location.host, QStringLiteral("db.interna"));
    EXPECT_EQ(location.port, 6543);
    EXPECT_EQ(location.name, QStringLiteral("viaticos"));
    EXPECT_EQ(location.user, QStringLiteral("ana"));
    EXPECT_EQ(location.password, QStringLiteral("s3cr@to"));
    EXPECT_TRUE(location.connectOptions.contains(QStringLiteral("sslmode=require")));
    EXPECT_FALSE(location.describe().contains(QStringLiteral("s3cr")));
}

TEST(DatabaseLocationParsing, RefusesIncompleteOrSmuggledOptions) {
    EXPECT_THROW(DatabaseLocation::parse(QStringLiteral("postgres://ana@db.interna")), std::invalid_argument);
    EXPECT_THROW(DatabaseLocation::parse(QStringLiteral("postgres://ana@db/x?sslmode=disable;host=evil")),
                 std::invalid_argument);
    EXPECT_EQ(DatabaseLocation::parse(QStringLiteral("/var/lib/k.db")).engine, Engine::Sqlite);
}

TEST(CommandLineParsing, FlagsOverrideTheEnvironment) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("KOVALTA_LISTEN"), QStringLiteral("0.0.0.0:9000"));
    env.insert(QStringLiteral("KOVALTA_MAX_UPLOAD_MB"), QStringLiteral("5"));
    const CommandLine line =
        parseCommandLine({QStringLiteral("kovalta-server"), QStringLiteral("--listen=127.0.0.1:7000"),
                          QStringLiteral("--data-dir"), QStringLiteral("/tmp/x")},
                         env);
    EXPECT_EQ(line.config.listenHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(line.config.listenPort, 7000);
    EXPECT_EQ(line.config.maxUploadBytes, 5 * 1024 * 1024);
    EXPECT_EQ(line.config.sqlitePath(), QStringLiteral("/tmp/x/kovalta-server.db"));
}

TEST(CommandLineParsing, NamesTheBadSetting) {
    const QProcessEnvironment env;
    try {
        parseCommandLine({QStringLiteral("kovalta-server"), QStringLiteral("--threads"), QStringLiteral("cero")}, env);
        FAIL() << "accepted a bad thread count";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("--threads"), std::string::npos);
    }
    EXPECT_THROW(parseCommandLine({QStringLiteral("kovalta-server"), QStringLiteral("--nope")}, env),
                 std::invalid_argument);
    EXPECT_THROW(parseCommandLine({QStringLiteral("kovalta-server"), QStringLiteral("bootstrap-superadmin")}, env),
                 std::invalid_argument);
}

TEST(CommandLineParsing, ReadsTheUnreferencedUploadAgeAsADuration) {
    const QProcessEnvironment env;
    auto seconds = [&](const char* value) {
        return parseCommandLine({QStringLiteral("kovalta-server"), QStringLiteral("--unreferenced-upload-age"),
                                 QString::fromUtf8(value)},
                                env)
            .config.unreferencedUploadSeconds;
    };
    EXPECT_EQ(parseCommandLine({QStringLiteral("kovalta-server")}, env).config.unreferencedUploadSeconds, 30 * 86400);
    EXPECT_EQ(seconds("90s"), 90);
    EXPECT_EQ(seconds("30m"), 1800);
    EXPECT_EQ(seconds("12"), 12 * 3600);
    EXPECT_EQ(seconds("2D"), 2 * 86400);
    for (const char* bad : {"", "0h", "-1h", "h", "1w", "1.5h", "+3h"})
        EXPECT_THROW(seconds(bad), std::invalid_argument) << bad;
}

TEST(FairSemaphore, NeverLetsMoreThanItsPermitsInAndServesEveryone) {
    kovalta::server::FairSemaphore gate(3);
    std::atomic<int> inside{0}, most{0}, done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                std::lock_guard turn(gate);
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                --inside;
            }
            ++done;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(done, 16);
    EXPECT_LE(most, 3);
    EXPECT_GE(most, 1);
}

// A failed COMMIT ends the transaction once: the writer's turn is given back
// once, so writers still take turns afterwards.
TEST(SqliteWriterTurns, SurviveACommitThatFails) {
    QTemporaryDir dir;
    Database db(DatabaseLocation::parse(dir.filePath(QStringLiteral("turnos.db"))));
    db.executeDirect(QStringLiteral("CREATE TABLE padres (id INTEGER PRIMARY KEY)"));
    db.executeDirect(
        QStringLiteral("CREATE TABLE hijos (padre INTEGER REFERENCES padres(id) DEFERRABLE INITIALLY DEFERRED)"));
    // The deferred foreign key is only checked by COMMIT, which then fails.
    EXPECT_THROW(db.inTransaction([&] { db.execute(QStringLiteral("INSERT INTO hijos VALUES (7)")); }), DatabaseError);
    EXPECT_EQ(db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM hijos"))->integer("n"), 0);

    // A second writer that meets SQLite's own lock fails at once (no busy wait):
    // it may only ever wait for its turn here.
    std::promise<void> secondAtTheDoor;
    std::atomic<bool> secondFailed{false};
    std::thread second;
    db.inTransaction([&] {
        db.execute(QStringLiteral("INSERT INTO padres VALUES (1)"));
        second = std::thread([&] {
            db.executeDirect(QStringLiteral("PRAGMA busy_timeout = 0"));
            secondAtTheDoor.set_value();
            try {
                db.inTransaction([&] { db.execute(QStringLiteral("INSERT INTO padres VALUES (2)")); });
            } catch (const DatabaseError&) {
                secondFailed = true;
            }
            db.closeThreadConnection();
        });
        secondAtTheDoor.get_future().wait();
        QThread::msleep(200);  // lets a wrongly admitted writer reach SQLite's lock
    });
    second.join();
    EXPECT_FALSE(secondFailed);
    EXPECT_EQ(db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM padres"))->integer("n"), 2);
}

struct ReachCase {
    const char* name;
    Role role;
    const char* company;  // of the caller; nullptr for none
    const char* owner;
    const char* recordCompany;
    bool reached;
};

class TenancyRule : public ::testing::TestWithParam<ReachCase> {};

TEST_P(TenancyRule, ListsAndSingleRecordsAgree) {
    const ReachCase& c = GetParam();
    auto text = [](const char* value) {
        return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    };
    const Caller caller{QStringLiteral("yo"), c.role, text(c.company), QStringLiteral("Yo")};
    const QString owner = QString::fromUtf8(c.owner);
    EXPECT_EQ(reaches(caller, owner, text(c.recordCompany)), c.reached);
    // The bounds a list gets hold the record exactly when the caller reaches it, own records aside.
    const Reach reach = reachOf(caller);
    const bool inList = (!reach.usuarioId || *reach.usuarioId == owner) &&
                        (!reach.empresaId || reach.empresaId == text(c.recordCompany));
    if (owner != u"yo") {
        EXPECT_EQ(inList, c.reached);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TenancyRule,
    ::testing::Values(ReachCase{"superadmin_anything", Role::Superadmin, nullptr, "otro", "B", true},
                      ReachCase{"admin_own_company", Role::Administrador, "A", "otro", "A", true},
                      ReachCase{"admin_other_company", Role::Administrador, "A", "otro", "B", false},
                      ReachCase{"admin_no_company_record", Role::Administrador, "A", "otro", nullptr, false},
                      ReachCase{"accountant_own_company", Role::Contador, "A", "otro", "A", true},
                      ReachCase{"accountant_other_company", Role::Contador, "A", "otro", "B", false},
                      ReachCase{"accountant_without_company", Role::Contador, nullptr, "otro", nullptr, false},
                      ReachCase{"worker_colleague", Role::Colaborador, "A", "otro", "A", false},
                      ReachCase{"worker_own", Role::Colaborador, "A", "yo", "A", true},
                      ReachCase{"admin_own_record_elsewhere", Role::Administrador, "A", "yo", "B", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* given;
    const char* stored;  // nullptr: refused
};

class RequiredDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(RequiredDate, TakesADateOrAWholeDateTimeOnly) {
    const JsonBody body(QJsonObject{{QStringLiteral("fecha_inicio"), QString::fromUtf8(GetParam().given)}});
    if (GetParam().stored) {
        EXPECT_EQ(body.requireDate(QStringLiteral("fecha_inicio")), QString::fromUtf8(GetParam().stored));
        return;
    }
    try {
        body.requireDate(QStringLiteral("fecha_inicio"));
        ADD_FAILURE() << "accepted " << GetParam().given;
    } catch (const ApiError& error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_TRUE(error.message().contains(QStringLiteral("\"fecha_inicio\""))) << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredDate,
    ::testing::Values(DateCase{"2024-03-04", "2024-03-04"}, DateCase{" 2024-03-04 ", "2024-03-04"},
                      DateCase{"2024-03-04T10:30", "2024-03-04"}, DateCase{"2024-03-04T10:30:15Z", "2024-03-04"},
                      DateCase{"2024-03-04 10:30:15.123-06:00", "2024-03-04"},
                      DateCase{"2024-03-04T00:00:00.000", "2024-03-04"},
                      DateCase{"2024-03-04T23:59:59+0530", "2024-03-04"}, DateCase{"2024-03-04Tbasura", nullptr},
                      DateCase{"2024-03-04T10:30<script>", nullptr}, DateCase{"2024-03-04T", nullptr},
                      DateCase{"2024-03-04 ' OR 1=1 --", nullptr}, DateCase{"2024-03-04T25:00", nullptr},
                      DateCase{"2024-03-04T10:30:00Zextra", nullptr}, DateCase{"2024-02-30", nullptr},
                      DateCase{"04/03/2024", nullptr}));
