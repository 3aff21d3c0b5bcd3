#pragma once

#include "schema/UDB.h"
#include "support/Impressao.h"
#include "support/TestServer.h"
#include "util/UArquivo.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace provtest {

// text with every "%1" replaced by the database name.
inline QString ComBanco(QString texto, const QString& banco) {
    return texto.replace(QStringLiteral("%1"), banco);
}

// Records what provisioning reports to the status line, with the pause turned off so that a run
// costs only its round trips. Installs itself for its lifetime.
class StatusGravado : public IStatusControl {
public:
    StatusGravado();
    ~StatusGravado() override;
    StatusGravado(const StatusGravado&) = delete;
    StatusGravado& operator=(const StatusGravado&) = delete;
    void SetCaption(const QString& texto) override { textos << texto; }
    QStringList textos;

private:
    IStatusControl* anterior_;
    int pausaAnterior_;
};

// One test's private world: a temporary folder that stands for the executable's folder (Log/ and
// Backup/ land there) and an empty folder as the current directory (no "cidades.sql" unless the
// test puts one there). Everything is put back when the object goes.
class Ambiente {
public:
    Ambiente();
    ~Ambiente();
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

    QString PastaExe() const { return raiz_.path() + QStringLiteral("/exe/"); }
    QString PastaAtual() const { return raiz_.path() + QStringLiteral("/cwd/"); }
    QString Backup(const QString& banco, const QString& build = QStringLiteral(VANTORO_TEST_BUILD)) const {
        return PastaExe() + QStringLiteral("Backup/") + banco + QStringLiteral("_v") + build + ".sql";
    }
    QString Log(const QString& nome) const { return PastaExe() + QStringLiteral("Log/") + nome; }
    void EscreveAtual(const QString& nome, const QByteArray& texto) const;

private:
    QTemporaryDir raiz_;
    QString cwdAnterior_;
};

// A driver filled with the scratch server's settings, recording every statement it sends.
struct Execucao {
    std::unique_ptr<TDB> db = std::make_unique<TDB>();
    QStringList sql;
};
std::unique_ptr<Execucao> NovaExecucao(const QString& banco);

// Runs the whole catalog against the database; returns the statements sent. Throws on failure.
QStringList Provisiona(const QString& banco);

// The first line of every statement (enough to tell the statements of a run apart).
QStringList PrimeirasLinhas(const QStringList& sql);

QString LeArquivo(const QString& caminho);

} // namespace provtest
