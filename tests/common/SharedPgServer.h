#pragma once
// The one private PostgreSQL cluster of a test program, started on first use.
#include "common/PgServer.h"

#include <gtest/gtest.h>

inline PgServer& SharedPgServer() {
    static PgServer server;
    if (!server.IsRunning()) {
        EXPECT_TRUE(server.Start()) << qPrintable(server.Error());
    }
    return server;
}
