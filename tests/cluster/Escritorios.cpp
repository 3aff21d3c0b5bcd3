#include "Escritorios.h"

#include "data/UDM1.h"

#include <QDateTime>
#include <QDir>
#include <QProcessEnvironment>
#include <stdexcept>

namespace escritorios {

Programa::Programa(const testsupport::ServerSettings& servidor, const QString& banco,
                   const QStringList& argumentos) {
    if (!pasta_.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ini = pasta_.filePath(QStringLiteral("vantoro.ini"));
    GravaConfiguracaoConexao(
        ini, {servidor.host, static_cast<int>(servidor.port), banco, servidor.user, servidor.password});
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

Programa::~Programa() {
    if (processo_.state() != QProcess::NotRunning) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

Resultado Programa::Espera(int segundos) {
    Resultado r;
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

QString DaquiA(int ms) {
    return QString::number(QDateTime::currentMSecsSinceEpoch() + ms);
}

// ---- Cluster -----------------------------------------------------------------------------------

namespace {

QString CaminhoDoScript() {
    return QStringLiteral(VANTORO_SOURCE_DIR "/scripts/galera.sh");
}

QMap<QString, QString> Variaveis(const QString& texto) {
    QMap<QString, QString> v;
    for (const QString& linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        QString valor = linha.mid(igual + 1).trimmed();
        // Values come as the shell's %q quoting writes them; the test's are plain or quoted.
        if (valor.size() >= 2 && (valor.startsWith(QLatin1Char('\'')) || valor.startsWith(QLatin1Char('"'))))
            valor = valor.mid(1, valor.size() - 2);
        valor.replace(QLatin1String("\\"), QString());
        v.insert(linha.left(igual).trimmed(), valor);
    }
    return v;
}

} // namespace

Cluster::Cluster(Membros membros) : pasta_(std::make_unique<QTemporaryDir>()) {
    if (!pasta_->isValid())
        throw std::runtime_error("no temporary folder");
    QStringList inicio{QStringLiteral("start"), pasta_->path()};
    if (membros == DoisNosEArbitro)
        inicio << QStringLiteral("--arbitrator");
    Script(inicio);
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
        if (s.host.isEmpty() || s.port == 0)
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

void Cluster::Script(const QStringList& argumentos, int segundos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{CaminhoDoScript()} + argumentos);
    const bool terminou = p.waitForFinished(segundos * 1000);
    const QString saida = QString::fromUtf8(p.readAll());
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("galera.sh " + argumentos.join(' ').toStdString() + " failed:\n" +
                                 saida.toStdString());
}

testsupport::MysqlPtr ConectaEmDia(const testsupport::ServerSettings& servidor, const QString& banco) {
    testsupport::MysqlPtr m = testsupport::connectRaw(servidor, banco);
    testsupport::exec(m.get(), QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    return m;
}

} // namespace escritorios
