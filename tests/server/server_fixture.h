#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/server_process.h"

namespace kovalta::testing {

// One running server per engine, shared by the tests of a suite (each test
// makes its own companies and users) and replaced for the next suite.
class SharedServers {
public:
    static ServerProcess& get(DatabaseEngine engine) {
        auto& slot = servers()[engine];
        if (!slot) {
            ServerOptions options;
            options.engine = engine;
            slot = std::make_unique<ServerProcess>(options);
        }
        return *slot;
    }
    static void reset() { servers().clear(); }

private:
    static std::map<DatabaseEngine, std::unique_ptr<ServerProcess>>& servers() {
        static std::map<DatabaseEngine, std::unique_ptr<ServerProcess>> all;
        return all;
    }
};

inline std::string engineName(DatabaseEngine engine) {
    return engine == DatabaseEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

inline bool engineMissing(DatabaseEngine engine) {
    return engine == DatabaseEngine::Postgres && !ServerProcess::postgresAvailable();
}

#define KOVALTA_SKIP_IF_ENGINE_MISSING(engine) \
    if (::kovalta::testing::engineMissing(engine)) GTEST_SKIP() << "KOVALTA_TEST_PG_URL no está definido"

// Every test runs on SQLite and, when KOVALTA_TEST_PG_URL is set, on PostgreSQL.
class EngineTest : public ::testing::TestWithParam<DatabaseEngine> {
protected:
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(GetParam()); }
    static void TearDownTestSuite() { SharedServers::reset(); }
    ServerProcess& server() { return SharedServers::get(GetParam()); }
    ServerOptions optionsWith(QStringList extraArguments) const {
        ServerOptions options;
        options.engine = GetParam();
        options.extraArguments = std::move(extraArguments);
        return options;
    }
};

inline std::string engineParamName(const ::testing::TestParamInfo<DatabaseEngine>& info) {
    return engineName(info.param);
}

#define KOVALTA_ON_BOTH_ENGINES(Suite)                                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                                        \
        Engines, Suite,                                                                                              \
        ::testing::Values(::kovalta::testing::DatabaseEngine::Sqlite, ::kovalta::testing::DatabaseEngine::Postgres), \
        ::kovalta::testing::engineParamName)

}  // namespace kovalta::testing
