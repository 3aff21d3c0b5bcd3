#pragma once

// The people of the benchmarks: a scratch database with the catalog's layout of pessoas and
// cidades filled with generated rows, the server settings from the environment, and the small
// tools every benchmark needs (a child process per measured side, memory figures, the machine).

#include "platform/db/MysqlHandle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mysql.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

struct Settings {
    QByteArray host, user, password;
    unsigned port = 3306;
    QByteArray database;
};

// From VANTORO_DB_HOST/PORT/USER/PASSWORD (or VANTORO_TEST_*); the database is named after the
// prefix and the process.
Settings settings(const char* prefix);

// The people query of the data module (its template), line by line.
extern const QStringList kPessoasSQL;

MysqlPtr connectRaw(const Settings& s, bool withDatabase, bool compress = true);
// Runs a statement and drops its result; exits on failure.
void run(MYSQL* m, const QString& sql);
// The number of people a benchmark works on: VANTORO_BENCH_ROWS when set, else `padrao`.
int linhasDoBench(int padrao);
// Creates the database with the catalog's cidades and pessoas (and the key between them), then
// fills them with 5,570 cities and `rows` people.
void generate(const Settings& s, int rows);
void dropDatabase(const Settings& s);

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKb(const char* key);
// Makes the peak figure (VmHWM) start again from the present size.
void resetPeak();

// The machine, for the report.
QString machine();

// The middle of the values (the upper middle of an even count); 0 for none.
double mediana(std::vector<double> v);
// The median of one figure over the rounds.
template <class F, class M> double medianaDe(const std::vector<F>& rodadas, M F::*campo) {
    std::vector<double> x;
    for (const F& f : rodadas)
        x.push_back(static_cast<double>(f.*campo));
    return mediana(std::move(x));
}

// Runs one side in a child process and brings its figures (a plain struct) back through a pipe.
template <class Figures, class Fn> Figures inChild(Fn fn) {
    int fd[2];
    if (pipe(fd) != 0)
        exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Figures f{};
        try {
            f = fn();
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        if (write(fd[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            _exit(1);
        _exit(0);
    }
    close(fd[1]);
    Figures f{};
    const ssize_t got = read(fd[0], &f, sizeof f);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof f) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "a measuring child failed\n");
        exit(1);
    }
    return f;
}

} // namespace bench
