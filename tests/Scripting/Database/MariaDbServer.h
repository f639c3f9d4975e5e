// CMariaDbServer: a throwaway MariaDB server for tests and benchmarks, started from the
// mariadb-server package on a free loopback port with its own data folder (removed at the end).
// Start reports why it could not run, so tests can skip with that reason when the package is
// missing. One thread; Stop/Start again keep the data (to play a server that goes away).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <mysql.h>

#include "Scripting/Database/DatabaseBackend.h"
#include "tests/Server/ServerProcessTools.h"

class CMariaDbServer
{
public:
    static constexpr const char* kServerProgram = "/usr/sbin/mariadbd";
    static constexpr const char* kInstallProgram = "/usr/bin/mariadb-install-db";
    static constexpr const char* kDatabase = "brindle";

    ~CMariaDbServer()
    {
        Stop();
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // Makes the data folder once, then starts the server and waits until it answers. False with
    // the reason otherwise.
    bool Start(std::string& reason)
    {
        struct stat info;
        if (stat(kServerProgram, &info) != 0 || stat(kInstallProgram, &info) != 0)
        {
            reason = "MariaDB tests skipped: the mariadb-server package is not installed (scripts/install-dependencies "
                     "installs it)";
            return false;
        }
        if (m_Folder.empty() && !Install(reason))
            return false;
        if (m_Port == 0)
            m_Port = FindFreePort();
        m_Pid = fork();
        if (m_Pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that crashed
            const std::string data = "--datadir=" + m_Folder + "/data", port = "--port=" + std::to_string(m_Port),
                              socketPath = "--socket=" + m_Folder + "/socket", log = "--log-error=" + m_Folder + "/log",
                              pidFile = "--pid-file=" + m_Folder + "/pid";
            execl(kServerProgram, kServerProgram, "--no-defaults", "--user=root", data.c_str(), port.c_str(),
                  "--bind-address=127.0.0.1", socketPath.c_str(), log.c_str(), pidFile.c_str(), "--skip-name-resolve",
                  "--innodb-buffer-pool-size=16M", "--max-connections=50", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < end;)
        {
            if (Execute("CREATE DATABASE IF NOT EXISTS " + std::string(kDatabase), ""))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        reason = "the MariaDB server did not answer: " + ReadFile(m_Folder + "/log");
        Stop();
        return false;
    }

    // Kills the server at once (no clean shutdown: a server that goes away).
    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

    uint16_t GetPort() const { return m_Port; }

    Tarnwell3D::tDatabaseSettings Settings() const
    {
        Tarnwell3D::tDatabaseSettings settings;
        settings.m_Name = "game";
        settings.m_Type = "mariadb";
        settings.m_Host = "127.0.0.1";
        settings.m_Port = m_Port;
        settings.m_User = "root";
        settings.m_Database = kDatabase;
        return settings;
    }

    // Runs one statement as root through the client library; false when it fails.
    bool Execute(const std::string& sql, const char* database = kDatabase) const
    {
        MYSQL* connection = mysql_init(nullptr);
        const bool ok = mysql_real_connect(connection, "127.0.0.1", "root", "", database, m_Port, nullptr, 0) &&
                        mysql_query(connection, sql.c_str()) == 0;
        mysql_close(connection);
        return ok;
    }

private:
    bool Install(std::string& reason)
    {
        char pattern[] = "/tmp/brindle-mariadb-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            reason = "no temporary folder for MariaDB";
            return false;
        }
        m_Folder = pattern;
        const std::string command = std::string(kInstallProgram) + " --no-defaults --user=root --datadir='" + m_Folder +
                                    "/data' --auth-root-authentication-method=normal --skip-test-db > '" + m_Folder +
                                    "/install.log' 2>&1";
        if (std::system(command.c_str()) != 0)
        {
            reason = "mariadb-install-db failed: " + ReadFile(m_Folder + "/install.log");
            return false;
        }
        return true;
    }

    std::string m_Folder;
    uint16_t m_Port = 0;
    pid_t m_Pid = -1;
};
