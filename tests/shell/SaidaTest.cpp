// The program ended while a list of a million people is still arriving: its reading thread is
// stopped and joined with the data module, and the process ends cleanly (the test build runs with
// the address and undefined-behaviour sanitizers, which report to stderr and fail the exit).
#include "data/UDM1.h"
#include "support/CatalogoTeste.h"
#include "support/ConexaoTeste.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(SaidaTest, TheProgramEndsCleanlyWhileAMillionRowListArrives) {
    ScratchDatabase db;
    CriaTabelasDoCatalogo(db.raw(), db.name());
    exec(db.raw(), QStringLiteral("INSERT INTO pessoas (grupo, tipo, razaoSocial, chk, idOperador) "
                                  "SELECT 'C', 'J', CONCAT('PESSOA ', seq), 'I', 1 FROM seq_1_to_1000000"));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("vantoro.ini"));
    GravaConfiguracaoConexao(arquivo, ConfiguracaoTeste(db.name()));

    const struct {
        const char* modo;
        const char* como;
    } casos[] = {
        {"fecha", "the person closes the main window"},
        {"termina", "the program ends itself with the list open"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        QProcess programa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("VANTORO_INI"), arquivo);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programa.setProcessEnvironment(ambiente);
        programa.start(QStringLiteral(VANTORO_FECHA_LENDO), {QString::fromLatin1(c.modo), pasta.path()});
        ASSERT_TRUE(programa.waitForStarted());
        // No hang: the end comes long before this, whatever the server still had to send.
        if (!programa.waitForFinished(180000)) {
            programa.kill();
            programa.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        const QString erros = QString::fromLocal8Bit(programa.readAllStandardError());
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << erros.toStdString();
        EXPECT_EQ(programa.exitCode(), 0) << erros.toStdString();
        EXPECT_FALSE(erros.contains(QStringLiteral("Sanitizer")) ||
                     erros.contains(QStringLiteral("runtime error")))
            << erros.toStdString();
    }
}

} // namespace
