// One office's program without its windows, for the tests and the benchmark of several programs
// at once: it starts as the program does (settings from VANTORO_INI, the database brought up to
// date) and then does one office's work through the data module, as the record windows do.
//
//   vantoro_escritorio inicia                      start-up, and the module the licences are of
//   vantoro_escritorio grava N PREFIXO [INICIO_MS]  N people, each saved and then given a licence
//   vantoro_escritorio primeiro LOGIN INICIO_MS      create the first operator
//   vantoro_escritorio passos PREFIXO               one person's record, saved at each line read
//                                                   from the standard input, as a person presses
//                                                   Save again after an error
//
// "passos" prints "pronto" once started, then per line read "P <idPessoa> 0 <ms>" when the save
// worked (the next line saves a new person) or "FALHA <message>" (the record stays as typed).
// INICIO_MS is a wall-clock time (ms since the epoch) to wait for after start-up, so that
// programs started one after the other begin their work at the same moment.
// Standard output: one line per saved person ("P <idPessoa> <idLicenca> <ms>"), a line "FALHA
// <message>" per failed save, and at the end "falhas <n>" (grava) or "operador <id>" (primeiro).
// The exit code is 0 when every step worked.
#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// No one is there to answer: every box goes to the error output, questions are answered No.
class CaixasNoTerminal : public IMessageBoxService {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
        return (flags & 0x0F) == mb::MB_YESNO ? mb::IDNO : mb::IDOK;
    }
    void ShowMessage(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

void Linha(const QString& texto) {
    std::printf("%s\n", qPrintable(texto));
    std::fflush(stdout);
}

void EsperaAte(qint64 inicioMs) {
    const qint64 falta = inicioMs - QDateTime::currentMSecsSinceEpoch();
    if (falta > 0)
        QThread::msleep(static_cast<unsigned long>(falta));
}

QString UmaLinha(QString texto) {
    return texto.replace(QChar(13), QLatin1String(" | ")).replace(QLatin1Char('\n'), QLatin1String(" | "));
}

// As the record window saves.
void Salva(TDataSet& q) {
    if (!SalvaEConfirma(q))
        throw Exception(QStringLiteral("campo obrigatório vazio"));
}

// The module every licence is of, made by the start-up run that comes before the offices' work:
// two programs making it at once on two nodes would meet on its row, which is not what is
// measured.
void CriaModulo(TDM1& dm) {
    dm.ZConnection->ExecuteDirect(
        QStringLiteral("INSERT IGNORE INTO modulos (codModulo, descricao, valorAnual) "
                       "VALUES ('BASE', 'Base', 1200)"));
    dm.ZConnection->Commit();
}

int Grava(TDM1& dm, int quantos, const QString& prefixo, qint64 inicioMs) {
    TZQuery& pessoas = *dm.zqPessoas;
    TZQuery& licencas = *dm.zqLicencas;
    pessoas.Open();
    licencas.Open();
    EsperaAte(inicioMs);
    int falhas = 0;
    QElapsedTimer relogio;
    for (int i = 0; i < quantos; ++i) {
        relogio.start();
        try {
            pessoas.Append();
            pessoas.FieldByName(QStringLiteral("grupo")).SetAsString(QStringLiteral("C"));
            pessoas.FieldByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("J"));
            pessoas.FieldByName(QStringLiteral("razaoSocial"))
                .SetAsString(QStringLiteral("%1 %2").arg(prefixo).arg(i));
            Salva(pessoas);
            const qint64 idPessoa = pessoas.FieldByName(QStringLiteral("idPessoa")).AsLargeInt();
            licencas.Append();
            licencas.FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(idPessoa);
            licencas.FieldByName(QStringLiteral("codModulo")).SetAsString(QStringLiteral("BASE"));
            licencas.FieldByName(QStringLiteral("dtLancamento")).SetValue(QDate::currentDate());
            licencas.FieldByName(QStringLiteral("dtInicio")).SetValue(QDate::currentDate());
            licencas.FieldByName(QStringLiteral("validade")).SetAsLargeInt(12);
            Salva(licencas);
            Linha(QStringLiteral("P %1 %2 %3")
                      .arg(idPessoa)
                      .arg(licencas.FieldByName(QStringLiteral("idLicenca")).AsLargeInt())
                      .arg(relogio.nsecsElapsed() / 1000000.0, 0, 'f', 2));
        } catch (const std::exception& e) {
            ++falhas;
            Linha(QStringLiteral("FALHA ") + UmaLinha(MensagemDe(e)));
            for (TZQuery* q : {&licencas, &pessoas})
                if (q->State() == dsInsert || q->State() == dsEdit)
                    q->Cancel();
            try {
                dm.ZConnection->Rollback();
            } catch (const std::exception&) {
                // The next save reconnects.
            }
        }
    }
    Linha(QStringLiteral("falhas %1").arg(falhas));
    return falhas == 0 ? 0 : 1;
}

int Passos(TDM1& dm, const QString& prefixo) {
    TZQuery& pessoas = *dm.zqPessoas;
    pessoas.Open();
    Linha(QStringLiteral("pronto"));
    int falhas = 0, n = 0;
    QElapsedTimer relogio;
    for (std::string pedido; std::getline(std::cin, pedido);) {
        relogio.start();
        try {
            if (pessoas.State() != dsInsert) {
                pessoas.Append();
                pessoas.FieldByName(QStringLiteral("grupo")).SetAsString(QStringLiteral("C"));
                pessoas.FieldByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("J"));
                pessoas.FieldByName(QStringLiteral("razaoSocial"))
                    .SetAsString(QStringLiteral("%1 %2").arg(prefixo).arg(n++));
            }
            Salva(pessoas);
            Linha(QStringLiteral("P %1 0 %2")
                      .arg(pessoas.FieldByName(QStringLiteral("idPessoa")).AsLargeInt())
                      .arg(relogio.nsecsElapsed() / 1000000.0, 0, 'f', 2));
        } catch (const std::exception& e) {
            ++falhas;
            Linha(QStringLiteral("FALHA ") + UmaLinha(MensagemDe(e)));
        }
    }
    Linha(QStringLiteral("falhas %1").arg(falhas));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: vantoro_escritorio inicia | grava N PREFIXO [INICIO_MS] | primeiro LOGIN "
                             "INICIO_MS | passos PREFIXO\n");
        return 2;
    }
    CaixasNoTerminal caixas;
    SetMessageBoxService(&caixas);
    try {
        TDM1 dm;
        PreparaDM1(dm);
        const QString modo = args[0];
        if (modo == QLatin1String("inicia")) {
            CriaModulo(dm);
            return 0;
        }
        if (modo == QLatin1String("passos") && args.size() >= 2)
            return Passos(dm, args[1]);
        if (modo == QLatin1String("grava") && args.size() >= 3)
            return Grava(dm, args[1].toInt(), args[2], args.value(3).toLongLong());
        if (modo == QLatin1String("primeiro") && args.size() >= 3) {
            EsperaAte(args[2].toLongLong());
            const qint64 id =
                CriaPrimeiroOperador(*dm.ZConnection, args[1], QStringLiteral("senha"), QStringLiteral("-1"));
            Linha(QStringLiteral("operador %1").arg(id));
            return 0;
        }
        std::fprintf(stderr, "argumentos inválidos\n");
        return 2;
    } catch (const std::exception& e) {
        Linha(QStringLiteral("FALHA ") + UmaLinha(MensagemDe(e)));
        return 1;
    }
}
