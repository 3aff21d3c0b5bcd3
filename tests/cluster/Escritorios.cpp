/*
 * Runs the office program as child processes and the Galera cluster they save to, for tests that
 * need several real programs at once. A cluster is started, broken and repaired through
 * scripts/galera.sh, except for pausing and log reading, which go straight to a node's pid and log
 * files. The settings read for each node are what a program needs: it gets them in a private ini
 * file, works, and has its printed lines turned into a result. Cluster steps that fail throw,
 * while a failure inside a program is reported in its result.
 */
#include "Escritorios.h"

#include "data/UDM1.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <csignal>
#include <stdexcept>

namespace escritorios {

Programa::Programa(const testsupport::ServerSettings& servidor, const QString& banco,
                   const QStringList& argumentos) {
    if (!pasta_.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ini = pasta_.filePath(QStringLiteral("vantoro.ini"));
    TConfiguracaoConexao c{servidor.host, static_cast<int>(servidor.port), banco, servidor.user,
                           servidor.password};
    // A server that speaks TLS is verified against its CA, as the cluster's own settings do.
    if (!servidor.tlsCa.isEmpty()) {
        c.tls = QStringLiteral("verificado");
        c.tlsCa = servidor.tlsCa;
    }
    // Must be written before the start, because the child reads its connection from this file
    // during start-up.
    GravaConfiguracaoConexao(ini, c);
    // Starts from the full system environment, as the map given to the process replaces what it
    // would inherit.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("VANTORO_INI"), ini);
    processo_.setProcessEnvironment(ambiente);
    // Its dump and logs go beside it, in a folder of its own.
    processo_.setWorkingDirectory(pasta_.path());
    processo_.start(QStringLiteral(VANTORO_ESCRITORIO), argumentos);
    if (!processo_.waitForStarted(30000))
        throw std::runtime_error("vantoro_escritorio did not start: " +
                                 processo_.errorString().toStdString());
}

// Reached with the child still running when a test leaves early, for example on a failed ASSERT;
// killing it keeps it from saving on behind later tests.
Programa::~Programa() {
    if (processo_.state() != QProcess::NotRunning) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

void Programa::Envia(const QString& linha) {
    processo_.write((linha + QLatin1Char('\n')).toUtf8());
    processo_.waitForBytesWritten(10000);
}

// Waits in slices of at most 250 ms until a whole line is there, the time is up or the program has
// ended. An empty result therefore means no line came, and a line cut short by the time limit is
// returned as far as it got. Lines taken here no longer appear in the output that Espera collects.
QString Programa::Le(int segundos) {
    QElapsedTimer relogio;
    relogio.start();
    while (!processo_.canReadLine() && relogio.elapsed() < segundos * 1000LL &&
           processo_.state() == QProcess::Running)
        processo_.waitForReadyRead(250);
    return QString::fromUtf8(processo_.readLine()).trimmed();
}

Resultado Programa::Espera(int segundos) {
    Resultado r;
    // A program of the step-by-step mode ends when its input does.
    processo_.closeWriteChannel();
    // After a timeout the kill makes the exit status a crash, so the code becomes -1 and the
    // failure list also gets the reason.
    if (!processo_.waitForFinished(segundos * 1000)) {
        processo_.kill();
        processo_.waitForFinished(10000);
        r.falhas << QStringLiteral("did not end within %1 s").arg(segundos);
    }
    r.codigo = processo_.exitStatus() == QProcess::NormalExit ? processo_.exitCode() : -1;
    r.erros = QString::fromUtf8(processo_.readAllStandardError());
    r.saida =
        QString::fromUtf8(processo_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& linha : r.saida) {
        const QStringList partes = linha.split(QLatin1Char(' '));
        // "P 12 7 3.50" gives person 12, licence 7 and 3.5 ms. The step-by-step mode prints 0 as
        // the licence, and that 0 is stored too. Closing lines such as "falhas 0" match no branch
        // and stay only in the raw output.
        if (partes.value(0) == QLatin1String("P") && partes.size() == 4) {
            r.pessoas << partes[1].toLongLong();
            r.licencas << partes[2].toLongLong();
            r.msPorPessoa << partes[3].toDouble();
        } else if (partes.value(0) == QLatin1String("FALHA")) {
            r.falhas << linha;
        } else if (partes.value(0) == QLatin1String("operador")) {
            r.operador = partes.value(1);
        }
    }
    return r;
}

Resultado Executa(const testsupport::ServerSettings& servidor, const QString& banco,
                  const QStringList& argumentos) {
    Programa p(servidor, banco, argumentos);
    return p.Espera();
}

// Gives one start moment to pass to several programs. The margin has to cover their start-up,
// because a program that is ready after that moment begins at once.
QString DaquiA(int ms) {
    return QString::number(QDateTime::currentMSecsSinceEpoch() + ms);
}

// ---- Cluster -----------------------------------------------------------------------------------

namespace {

QString CaminhoDoScript() {
    return QStringLiteral(VANTORO_SOURCE_DIR "/scripts/galera.sh");
}

// The script's settings, KEY=value with the value quoted by the shell's %q: a backslash keeps the
// character after it.
QMap<QString, QString> Variaveis(const QString& texto) {
    QMap<QString, QString> v;
    for (const QString& linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first "=", so a value may contain others; a line without one, or with
        // nothing before it, is skipped.
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        QString valor;
        for (qsizetype i = igual + 1; i < linha.size(); ++i) {
            if (linha[i] == QLatin1Char('\\') && i + 1 < linha.size())
                ++i;
            valor += linha[i];
        }
        v.insert(linha.left(igual).trimmed(), valor);
    }
    return v;
}

// The tests' databases are uniqueName's, "prefix_pid_counter": a pattern with two underscores
// matches them all and none of the server's own (mysql, information_schema, performance_schema,
// sys).
const char* const kBancosDosTestes = "%\\_%\\_%";

} // namespace

Cluster::Cluster(Membros membros, Transporte transporte) : pasta_(std::make_unique<QTemporaryDir>()) {
    if (!pasta_->isValid())
        throw std::runtime_error("no temporary folder");
    QStringList inicio{QStringLiteral("start"), pasta_->path()};
    if (membros == DoisNosEArbitro)
        inicio << QStringLiteral("--arbitrator");
    if (transporte == Claro)
        inicio << QStringLiteral("--plain");
    Script(inicio);
    // The arbitrator stores no data and takes no clients, so with it only nodes 1 and 2 have
    // settings to read, although it can still be killed and restarted as member 3.
    for (int n = 1; n <= (membros == DoisNosEArbitro ? 2 : 3); ++n) {
        QProcess env;
        env.start(QStringLiteral("bash"),
                  {CaminhoDoScript(), QStringLiteral("env"), pasta_->path(), QString::number(n)});
        env.waitForFinished(30000);
        const auto v = Variaveis(QString::fromUtf8(env.readAllStandardOutput()));
        testsupport::ServerSettings s;
        s.host = v.value(QStringLiteral("VANTORO_DB_HOST"));
        s.port = v.value(QStringLiteral("VANTORO_DB_PORT")).toUInt();
        s.user = v.value(QStringLiteral("VANTORO_DB_USER"));
        s.password = v.value(QStringLiteral("VANTORO_DB_PASSWORD"));
        s.tlsCa = v.value(QStringLiteral("VANTORO_DB_TLS_CA"));
        // The exit code of env is not looked at; missing values show here instead, a port that is
        // not a number being read as 0. The last test wants a CA exactly when the cluster is
        // encrypted: an encrypted one without a CA, or a plain one with it, throws.
        if (s.host.isEmpty() || s.port == 0 || s.tlsCa.isEmpty() != (transporte == Claro))
            throw std::runtime_error("galera.sh env gave no settings for node " + std::to_string(n));
        nos_.push_back(s);
    }
}

Cluster::~Cluster() {
    try {
        Script({QStringLiteral("stop"), pasta_->path()});
    } catch (const std::exception&) {
        // Stopping is best effort; the folder goes anyway.
    }
}

void Cluster::Mata(int n) {
    Script({QStringLiteral("kill"), pasta_->path(), QString::number(n)});
}

void Cluster::Reinicia(int n) {
    Script({QStringLiteral("restart"), pasta_->path(), QString::number(n)});
}

void Cluster::EsvaziaEReinicia(int n) {
    // The server has to be dead before its files go, or it could go on writing to them.
    Mata(n);
    QDir dados(PastaDoNo(n) + QStringLiteral("/data"));
    // Hidden entries are listed too, since anything left could count as the node's old state; the
    // data folder itself stays.
    for (const QString& nome : dados.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo f(dados.filePath(nome));
        // A link to a folder is removed as a link, so nothing outside the data folder is deleted.
        const bool apagou = f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively()
                                                        : QFile::remove(f.filePath());
        if (!apagou)
            throw std::runtime_error("cannot remove " + f.filePath().toStdString());
    }
    Reinicia(n);
}

// A stopped process keeps its pid and its open connections but answers nothing, so the other
// members see it as lost.
void Cluster::Pausa(int n) {
    Sinal(n, SIGSTOP);
}

// Sending this to a node that already runs has no effect, so a test's cleanup may repeat it.
void Cluster::Continua(int n) {
    Sinal(n, SIGCONT);
}

void Cluster::EsperaSincronia() {
    // restart of a member that runs only waits for the cluster to agree.
    Reinicia(1);
}

QString Cluster::PastaDoNo(int n) const {
    return pasta_->path() + QStringLiteral("/node") + QString::number(n);
}

void Cluster::Sinal(int n, int sinal) {
    // Read again at each signal, because a restarted node has a new pid.
    QFile f(PastaDoNo(n) + QStringLiteral("/mysqld.pid"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("node " + std::to_string(n) + " has no pid file");
    const pid_t pid = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    // Zero or a negative number would make kill signal whole process groups, and unreadable text
    // converts to 0, so both are refused first.
    if (pid <= 0 || ::kill(pid, sinal) != 0)
        throw std::runtime_error("cannot signal node " + std::to_string(n));
}

// Take TamanhoDoLog before the event and pass it here: with 5000 then, only what was written from
// byte 5000 on is returned. A log that cannot be opened gives an empty text.
QString Cluster::Log(int n, qint64 desde) const {
    QFile f(PastaDoNo(n) + QStringLiteral("/mysqld.err"));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(desde))
        return {};
    return QString::fromUtf8(f.readAll());
}

qint64 Cluster::TamanhoDoLog(int n) const {
    return QFileInfo(PastaDoNo(n) + QStringLiteral("/mysqld.err")).size();
}

void Cluster::Script(const QStringList& argumentos, int segundos) {
    QProcess p;
    // Both outputs go into one text, so the exception carries what the script printed, errors
    // included.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("VANTORO_DB_DATABASES"), QString::fromLatin1(kBancosDosTestes));
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral("bash"), QStringList{CaminhoDoScript()} + argumentos);
    const bool terminou = p.waitForFinished(segundos * 1000);
    const QString saida = QString::fromUtf8(p.readAll());
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("galera.sh " + argumentos.join(' ').toStdString() + " failed:\n" +
                                 saida.toStdString());
}

testsupport::MysqlPtr ConectaEmDia(const testsupport::ServerSettings& servidor, const QString& banco) {
    testsupport::MysqlPtr m = testsupport::connectRaw(servidor, banco);
    // Makes each read wait until the node has applied what the cluster had already committed;
    // otherwise a check on node 3 could miss a row just saved on node 1. It holds for this session
    // only, so every new connection has to set it.
    testsupport::exec(m.get(), QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    return m;
}

} // namespace escritorios
