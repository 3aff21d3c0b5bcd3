// Licence files from the core: what a file holds and how a product reads it, which customers get
// none, the key kept only sealed, a wrong passphrase, the permission to make a key, a second key,
// and two programs issuing at once.
#include "BancoAssinatura.h"
#include "data/UDM1.h"
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "registers/UfrmRenovacoes.h"

#include <QFile>
#include <set>
#include <sodium.h>
#include <thread>

using namespace testsupport;

namespace assinatura {
namespace {

// Adds nothing to the fixture but the suite's name. No signing key exists when a case starts, so
// each one calls CriaChave before it opens a signer or issues.
class EmissaoTest : public BancoAssinatura {};

// Follows one file from key to record: the key is made, the core issues A's file, LeLicenca reads
// it independently, and the database row is compared with what was read. A's NFE licence ends on
// the day of issue, so CorpoDeA has only EST and FIN.
TEST_F(EmissaoTest, AFileNamesTheCustomerHerMachinesAndHerModulesInForceAndVerifies) {
    const TChaveAssinatura chave = CriaChave();
    EXPECT_EQ(chave.id, IdCalculado(chave.publica));
    EXPECT_EQ(chave.operador, "ANA");
    const QString caminho = EmiteA();

    const QByteArray arquivo = Le(caminho);
    const Lido lido = LeLicenca(arquivo, chave.publica);
    // Fatal, since the fields compared below are filled only when the file is valid; the whole
    // file is printed to show what was wrong.
    ASSERT_EQ(lido.erro, "") << arquivo.toStdString();
    EXPECT_EQ(lido.emissao, "2031-03-14");
    EXPECT_EQ(lido.chave, chave.id);
    EXPECT_EQ(lido.corpo, CorpoDeA);

    // Its record names the same number, customer, key, operator and digest.
    const QString numero = lido.numero;
    // The number is taken from the file, not fixed in the test. The list has one element, so a
    // second record would fail here as well.
    EXPECT_EQ(Registros(), QStringList{numero + "|1|11.222.333/0001-81|2031-03-14|" + chave.id + "|7"});
    // The digest covers the whole file, signature line and final LF included, unlike the
    // signature, which covers only the lines before its own.
    unsigned char resumo[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char*>(arquivo.constData()),
                       static_cast<unsigned long long>(arquivo.size()));
    EXPECT_EQ(Valor("SELECT sha256 FROM arquivosLicenca"),
              QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(resumo), 32).toHex()));
    // Committed: another connection sees it; nothing is left pending on the program's.
    EXPECT_FALSE(DM1->ZConnection->UncommittedWrites());
}

// The expiry date and what counts as in force, as the renewals window counts them: for each case
// the file's modules are those the renewals list ends after today.
TEST_F(EmissaoTest, ModulesInForceAreTheRenewalsWindowsLicencesThatEndAfterToday) {
    struct Licenca {
        int id;
        const char* modulo;
        const char* inicio;
        int meses;
    };
    struct Caso {
        const char* nome;
        QDate hoje;
        std::vector<Licenca> licencas;
        QStringList modulos; // empty: the customer has no licence in force
    };
    // The end is the start plus the months, cut to the month's last day: 2031-01-31 plus 1 gives
    // 2031-02-28. One licence counts per module, the one with the latest start. In the superseding
    // case licence 30 would run to 2033-06-30, but 31 starts later and ended on 2031-03-01, so
    // nothing is in force. With equal starts the larger idLicenca wins; 31 is inserted first
    // there, so insertion order cannot be what decides.
    const std::vector<Caso> casos{
        {"the day clamped to the month's end",
         QDate(2031, 2, 27),
         {{30, "FIN", "2031-01-31", 1}},
         {"2031-02-28 FIN"}},
        {"a leap day a year on", QDate(2029, 2, 1), {{30, "FIN", "2028-02-29", 12}}, {"2029-02-28 FIN"}},
        {"ending tomorrow is in force",
         QDate(2031, 5, 9),
         {{30, "EST", "2030-05-10", 12}},
         {"2031-05-10 EST"}},
        {"ending today is not", QDate(2031, 5, 10), {{30, "EST", "2030-05-10", 12}}, {}},
        {"a later licence supersedes a longer one",
         QDate(2031, 3, 14),
         {{30, "EST", "2030-06-30", 36}, {31, "EST", "2030-12-01", 3}},
         {}},
        {"a renewal begun in advance runs to its own end",
         QDate(2031, 3, 14),
         {{30, "EST", "2030-06-30", 12}, {31, "EST", "2031-06-30", 12}},
         {"2032-06-30 EST"}},
        {"of equal starts the larger key",
         QDate(2031, 3, 14),
         {{31, "NFE", "2031-01-01", 6}, {30, "NFE", "2031-01-01", 24}},
         {"2031-07-01 NFE"}},
        {"each module on its own line, by code",
         QDate(2031, 3, 14),
         {{30, "NFE", "2031-01-01", 6}, {31, "EST", "2031-02-01", 12}, {32, "FIN", "2020-01-01", 12}},
         {"2032-02-01 EST", "2031-07-01 NFE"}},
    };
    // With a machine present and the document already seeded, the lack of a licence is the only
    // reason left for a refusal.
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    // The renewals window's own statement, read as the window reads it.
    TZReadOnlyQuery lista;
    // The text is set once; each case closes the query, changes the parameters and opens it again.
    lista.SetConnection(DM1->ZConnection);
    lista.SQL().SetText(TfrmRenovacoes::ComandoSQL());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases reuse the same licence keys, such as 30, so the previous rows must go before
        // the inserts.
        exec(raw(), "DELETE FROM licencas WHERE idPessoa = 4");
        // The launch date and the start are the same value, as %3 stands twice and both places are
        // filled by one argument.
        for (const Licenca& l : c.licencas)
            exec(raw(), QStringLiteral(
                            "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, "
                            "validade) VALUES (%1, 4, '%2', '%3', '%3', %4)")
                            .arg(l.id)
                            .arg(QLatin1String(l.modulo), QLatin1String(l.inicio))
                            .arg(l.meses));
        const std::vector<TClienteLicenca> lidos =
            LeClientesParaLicenca(*DM1->ZConnection, {ClienteD}, c.hoje);
        // Fatal, as the first element is read next. A customer without a licence in force still
        // comes back as an entry, with the reason in recusa.
        ASSERT_EQ(lidos.size(), 1u);
        QStringList modulos;
        for (const TModuloLicenca& m : lidos[0].conteudo.modulos)
            modulos << m.vencimento.toString(Qt::ISODate) + ' ' + m.codigo;
        // Order matters in this comparison: the last case inserts NFE before EST and expects EST
        // first.
        EXPECT_EQ(modulos, c.modulos);
        EXPECT_EQ(lidos[0].recusa, c.modulos.isEmpty()
                                       ? QStringLiteral("O cliente DELTA LTDA não tem licença em vigor.")
                                       : QString());

        QStringList daLista;
        lista.Close();
        // Ten years ahead is far beyond the ends the cases expect, the furthest being 2032-06-30,
        // so the window's limit hides none of them.
        lista.ParamByName("hoje").SetAsDate(c.hoje);
        lista.ParamByName("dias").SetAsInteger(3650);
        lista.Open();
        // The statement takes no customer, so D is picked out by name. Zero days left means ending
        // today, which is not in force, hence the strict comparison.
        for (lista.First(); !lista.Eof(); lista.Next())
            if (lista.FieldByName("razaoSocial").AsString() == "DELTA LTDA" &&
                lista.FieldByName("diasRestantes").AsLargeInt() > 0)
                daLista << lista.FieldByName("dtFim").AsDate().toString(Qt::ISODate) + ' ' +
                               lista.FieldByName("codModulo").AsString();
        // The renewals list has an order of its own; both sides are sorted so that only the
        // content is compared, the file's order having been checked above.
        daLista.sort();
        QStringList ordenados = modulos;
        ordenados.sort();
        EXPECT_EQ(ordenados, daLista);
    }
}

// A customer who cannot have a file gets her reason and no file, no record, no history.
TEST_F(EmissaoTest, CustomersWhoCannotHaveAFileAreRefusedAndNothingIsWritten) {
    struct Caso {
        const char* nome;
        QStringList sql;
        QString recusa;
    };
    // Runs to 2032-01-01, so it is in force on the fixture's day and leaves the case's own defect
    // as the only obstacle.
    const QString vigente =
        QStringLiteral("INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, "
                       "validade) VALUES (4, 'FIN', '2031-01-01', '2031-01-01', 12)");
    const QString maquina = QStringLiteral("INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    // Each expected message shows a question mark where the text has a control character, so the
    // message itself stays printable: a tab in DELTA and LTDA's name reads DELTA?LTDA.
    const std::vector<Caso> casos{
        {"no machine", {vigente}, "O cliente DELTA LTDA não tem máquina cadastrada."},
        {"no licence at all", {maquina}, "O cliente DELTA LTDA não tem licença em vigor."},
        {"only expired licences",
         {maquina, "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                   "(4, 'FIN', '2029-01-01', '2029-01-01', 12)"},
         "O cliente DELTA LTDA não tem licença em vigor."},
        {"no document",
         {vigente, maquina, "UPDATE pessoas SET cpfCnpj = NULL WHERE idPessoa = 4"},
         "O cliente DELTA LTDA não tem CPF/CNPJ."},
        {"a tab in the name",
         {vigente, maquina, "UPDATE pessoas SET razaoSocial = 'DELTA\tLTDA' WHERE idPessoa = 4"},
         "A razão social do cliente DELTA?LTDA tem um caractere de controle."},
        {"a line break in a serial",
         {vigente, maquina, "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN\n2')"},
         "O serial \"SN?2\" do cliente DELTA LTDA tem um caractere de controle."},
        {"a control character in a module's code",
         {maquina, "INSERT INTO modulos (codModulo, valorAnual) VALUES ('X\\x01', 10)",
          "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
          "(4, 'X\\x01', '2031-01-01', '2031-01-01', 12)"},
         "O código do módulo \"X?\" do cliente DELTA LTDA tem um caractere de controle."},
    };
    const TChaveAssinatura chave = CriaChave();
    // Opened once and used for all cases, since a refusal depends on the customer's rows and not
    // on the key.
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts D back to a valid name and document with no licence and no machine, undoing the
        // case before; the case's own statements then add what it needs.
        exec(raw(), "DELETE FROM licencas WHERE idPessoa = 4");
        exec(raw(), "DELETE FROM maquinas WHERE idPessoa = 4");
        exec(raw(),
             "UPDATE pessoas SET razaoSocial = 'DELTA LTDA', cpfCnpj = '33444555000166' WHERE idPessoa = 4");
        // The cases write the control character as the four characters \x01 in their SQL; it
        // becomes the single character 1 only here, just before the statement is sent.
        for (const QString& sql : c.sql)
            exec(raw(), QString(sql).replace("\\x01", QChar(1)));
        // The path callback is where a user would be asked for a file name, so it must not run for
        // a customer who is going to be refused.
        bool perguntado = false;
        const TEmissaoLicencas feito = EmiteLicencas(*DM1->ZConnection, assinante, {ClienteD}, DiaFixo, "7",
                                                     [&](const TClienteLicenca&) {
                                                         perguntado = true;
                                                         return Pasta().filePath("d.txt");
                                                     });
        EXPECT_TRUE(feito.emitidas.empty());
        ASSERT_EQ(feito.recusadas.size(), 1u);
        EXPECT_EQ(feito.recusadas[0].recusa, c.recusa);
        EXPECT_FALSE(perguntado);
        EXPECT_TRUE(Pasta().entryList(QDir::Files).isEmpty());
    }
    EXPECT_EQ(Registros(), QStringList());
    // A person who is not there at all.
    const std::vector<TClienteLicenca> ninguem = LeClientesParaLicenca(*DM1->ZConnection, {99}, DiaFixo);
    ASSERT_EQ(ninguem.size(), 1u);
    EXPECT_EQ(ninguem[0].recusa, "O cliente de registro nº 99 não existe.");
}

// Of several customers, those who can have a file get it and the others are returned; each
// customer once, however often she is named.
TEST_F(EmissaoTest, SeveralCustomersEachOnceTheRefusedOnesApart) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(4, 'NFE', '2031-03-01', '2031-03-01', 12)");
    const TChaveAssinatura chave = CriaChave();
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
    const TEmissaoLicencas feito =
        EmiteLicencas(*DM1->ZConnection, assinante, {ClienteD, ClienteA, ClienteB, ClienteA}, DiaFixo, "7",
                      [this](const TClienteLicenca& c) {
                          return Pasta().filePath(NomeDoArquivoDeLicenca(c.conteudo, c.idPessoa, true));
                      });
    ASSERT_EQ(feito.emitidas.size(), 2u);
    ASSERT_EQ(feito.recusadas.size(), 1u);
    EXPECT_EQ(feito.recusadas[0].idPessoa, ClienteB);
    EXPECT_EQ(feito.recusadas[0].recusa, "O cliente BETA COMERCIO LTDA não tem licença em vigor.");
    // In the order of the customers' keys, the order they are locked in.
    ASSERT_EQ(feito.emitidas[0].idPessoa, ClienteA);
    ASSERT_EQ(feito.emitidas[1].idPessoa, ClienteD);
    EXPECT_GT(feito.emitidas[1].numero, feito.emitidas[0].numero);
    const QString a = QStringLiteral("licenca-11222333000181-%1.txt").arg(feito.emitidas[0].numero);
    const QString d = QStringLiteral("licenca-33444555000166-%1.txt").arg(feito.emitidas[1].numero);
    // The names differ first in the document, 11 against 33, so sorting by name gives this order
    // whatever the numbers are.
    EXPECT_EQ(Pasta().entryList(QDir::Files, QDir::Name), QStringList({a, d}));
    // corpo is empty unless the file verified, so this one comparison also checks A's signature.
    EXPECT_EQ(LeLicenca(Le(Pasta().filePath(a)), chave.publica).corpo, CorpoDeA);
    const Lido lidoD = LeLicenca(Le(Pasta().filePath(d)), chave.publica);
    ASSERT_EQ(lidoD.erro, "");
    EXPECT_EQ(lidoD.corpo, QStringList({"cliente: 33.444.555/0001-66", "nome: DELTA LTDA", "maquina: SN-D",
                                        "modulo: 2032-03-01 NFE"}));
    EXPECT_EQ(Linhas("SELECT idPessoa FROM arquivosLicenca ORDER BY numero"), QStringList({"1", "4"}));
}

// Whatever is decoded from what the key's rows and the settings hold, none of it signs for the key.
TEST_F(EmissaoTest, ThePrivateKeyIsNeverStoredInClear) {
    const TChaveAssinatura primeira = CriaChave();
    const TChaveAssinatura segunda = CriaChave(QStringLiteral("outra frase muito longa"));
    const QList<QByteArray> publicas{primeira.publica, segunda.publica};
    const QByteArray mensagem("VANTORO-LICENCA 1\n");

    // Every value as its bytes, as hex and as base64 (standard or URL-safe, padded or not).
    const auto decodificados = [](const QByteArray& valor) {
        QList<QByteArray> r{valor};
        if (valor.size() % 2 == 0 && QByteArray::fromHex(valor).toHex() == valor.toLower())
            r << QByteArray::fromHex(valor);
        for (const auto opcoes : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding})
            if (const auto b =
                    QByteArray::fromBase64Encoding(valor, opcoes | QByteArray::AbortOnBase64DecodingErrors))
                r << b.decoded;
        return r;
    };
    // Whether the bytes, as a seed or as a secret key, sign a message that one of the keys verifies.
    const auto assina = [&mensagem](const QByteArray& bytes, const QList<QByteArray>& chaves) {
        unsigned char pk[32], sk[64], sig[64];
        if (bytes.size() == 32)
            crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(bytes.constData()));
        else if (bytes.size() == 64)
            memcpy(sk, bytes.constData(), 64);
        else
            return false;
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(mensagem.constData()),
                             static_cast<unsigned long long>(mensagem.size()), sk);
        for (const QByteArray& p : chaves)
            if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(mensagem.constData()),
                                            static_cast<unsigned long long>(mensagem.size()),
                                            reinterpret_cast<const unsigned char*>(p.constData())) == 0)
                return true;
        return false;
    };
    // The check finds a key written in any of those forms: a key of its own, stored so, is found.
    {
        // Without this trial a mistake in the two helpers would let the search below find nothing
        // and pass. libsodium's secret key is the seed followed by the public key, so its first 32
        // bytes are the seed.
        unsigned char pk[32], sk[64];
        crypto_sign_keypair(pk, sk);
        const QByteArray semente(reinterpret_cast<const char*>(sk), 32),
            secreta(reinterpret_cast<const char*>(sk), 64);
        for (const QByteArray& forma :
             {semente, semente.toHex(), semente.toBase64(), secreta.toBase64(),
              secreta.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)}) {
            bool achou = false;
            for (const QByteArray& b : decodificados(forma))
                achou = achou || assina(b, {QByteArray(reinterpret_cast<const char*>(pk), 32)});
            EXPECT_TRUE(achou) << forma.toHex().toStdString();
        }
    }

    QStringList valores = Linhas("SELECT valor FROM configuracoes");
    // The columns are asked of the server, not listed here, so the search covers the table as it
    // really is. The lower-case name fits a server that stores table names in lower case.
    const QStringList colunas =
        Linhas("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
               "DATABASE() AND TABLE_NAME = 'chavesassinatura'");
    // A new column in the table fails here on purpose of the count: 10 columns times the two keys
    // are the 20 values expected below, which shows that no value was lost on the way.
    ASSERT_EQ(colunas.size(), 10);
    for (const QString& coluna : colunas)
        valores += Linhas(QStringLiteral("SELECT CAST(`%1` AS CHAR) FROM chavesAssinatura").arg(coluna));
    ASSERT_EQ(valores.size() - Linhas("SELECT valor FROM configuracoes").size(), 20);
    for (const QString& valor : valores) {
        for (const QByteArray& b : decodificados(valor.toUtf8()))
            EXPECT_FALSE(assina(b, publicas)) << valor.toStdString();
        EXPECT_FALSE(valor.contains(Frase)) << valor.toStdString();
    }
    // And the key the passphrase opens is the one whose public key is listed.
    const TAssinante assinante =
        TAssinante::Abre(*DM1->ZConnection, Segredo(QStringLiteral("outra frase muito longa")));
    unsigned char sig[64];
    assinante.Assina(mensagem, sig);
    EXPECT_EQ(
        crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(mensagem.constData()),
                                    static_cast<unsigned long long>(mensagem.size()),
                                    reinterpret_cast<const unsigned char*>(segunda.publica.constData())),
        0);
}

// Three ways to fail, in order: a wrong passphrase on an intact row, the right one on a row with
// another public key, and the right one on a row with an impossible memory cost. The changes stay
// in the row from one step to the next.
TEST_F(EmissaoTest, AWrongPassphraseOpensNothingAndAnAlteredRowIsRefused) {
    CriaChave();
    // The last word differs by one letter, then nothing at all, then one space too many: the
    // passphrase is used exactly as typed, without trimming.
    for (const QString& errada : {QStringLiteral("cavalo correto bateria grampa"), QString(), Frase + ' '}) {
        EXPECT_THROW(TAssinante::Abre(*DM1->ZConnection, Segredo(errada)), EFraseErrada)
            << errada.toStdString();
    }
    // The sealed seed bound to its public key: another key's public key in the row opens nothing.
    unsigned char pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    const QByteArray outra(reinterpret_cast<const char*>(pk), 32);
    // The id is changed together with the public key, so the row agrees with itself and only the
    // seal can reveal the swap. There is no WHERE because the table holds a single key.
    exec(raw(), QStringLiteral("UPDATE chavesAssinatura SET publica = '%1', chave = '%2'")
                    .arg(QString::fromLatin1(outra.toBase64()), IdCalculado(outra)));
    EXPECT_THROW(TAssinante::Abre(*DM1->ZConnection, Segredo(Frase)), EFraseErrada);
    // Costs no key was made with would only stall the program.
    exec(raw(), "UPDATE chavesAssinatura SET memlimit = 1 << 40");
    // The message is compared, not just the type. The public key is still the swapped one, so
    // trying the seal would raise EFraseErrada; the other message shows that the costs are checked
    // first.
    try {
        TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "A chave de assinatura gravada está danificada.");
    }
    EXPECT_EQ(Registros(), QStringList());
}

// Checks the rule alone on lists of permissions, then through CriaChaveDeAssinatura with real
// operators, and last the length of the passphrase for an operator who does have the permission.
TEST_F(EmissaoTest, OnlyAGroupThatMayUseGrupoDeAcessoCreatesAKey) {
    struct Caso {
        QStringList permissoes;
        int linha;
        bool pode;
    };
    // As the main menu applies a list to its items.
    const std::vector<Caso> casos{
        {{"-1", "0"}, 0, true},  {{"0", "-1"}, 0, false},
        {{"1", "-1"}, 0, false}, {{" -1"}, 0, false},
        {{}, 0, false},          {{"-1", "-1"}, 5, true},
        {{"-1", "0"}, 5, false}, {{"0", "-1", "-1"}, 1, true},
        {{"-1"}, -1, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PermissaoDoItem(c.permissoes, c.linha), c.pode)
            << c.permissoes.join(',').toStdString() << " @" << c.linha;

    InsereOperador(9, QStringLiteral("SEM GRUPO"), {});
    // Operator 8 is in the sales group, whose first entry is 0, and 9 has no group; "0" and an
    // empty id are tried too. All four must get the same message.
    for (const QString& operador :
         {QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0"), QString()}) {
        try {
            CriaChaveDeAssinatura(*DM1->ZConnection, Segredo(Frase), operador);
            ADD_FAILURE() << "key made by " << operador.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), SemPermissaoChaveMensagem());
        }
    }
    // Operator 7 may create keys, so only the length can refuse this: four letters, a space and
    // six letters are 11.
    try {
        CriaChaveDeAssinatura(*DM1->ZConnection, Segredo(QStringLiteral("onze letras")), "7");
        ADD_FAILURE() << "key made with 11 characters";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "A frase-senha deve ter ao menos 12 caracteres.");
    }
    // Counted before the valid call below, so it proves that none of the five refused attempts
    // left a row.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM chavesAssinatura"), "0");
    // Twelve characters, counted as a person counts them.
    EXPECT_NO_THROW(CriaChaveDeAssinatura(*DM1->ZConnection, Segredo(QStringLiteral("açúcar-maçã!")), "7"));
}

// The newest key signs; a file keeps verifying with the key that signed it, and only with it.
TEST_F(EmissaoTest, ASecondKeySignsTheNewFilesAndTheOldOnesStillVerifyWithTheFirst) {
    const TChaveAssinatura primeira = CriaChave();
    const QByteArray antigo = Le(EmiteA(Frase, "antigo.txt"));
    const TChaveAssinatura segunda = CriaChave(QStringLiteral("segunda frase-senha longa"));
    EXPECT_THROW(TAssinante::Abre(*DM1->ZConnection, Segredo(Frase)), EFraseErrada);
    const QByteArray novo = Le(EmiteA(QStringLiteral("segunda frase-senha longa"), "novo.txt"));

    EXPECT_EQ(LeLicenca(antigo, primeira.publica).erro, "");
    // The id is compared before the signature, so a file read with the wrong key is reported as an
    // unknown key.
    EXPECT_EQ(LeLicenca(antigo, segunda.publica).erro, "chave desconhecida");
    EXPECT_EQ(LeLicenca(novo, segunda.publica).erro, "");
    EXPECT_EQ(LeLicenca(novo, primeira.publica).erro, "chave desconhecida");
    // The key line is the products' hint; the signature still decides.
    QByteArray trocado = novo;
    // Both ids have 16 characters, so the file keeps its form and passes the id check for the
    // first key. The signature then fails, because the second key made it and it covers the line
    // just changed.
    trocado.replace(segunda.id.toLatin1(), primeira.id.toLatin1());
    EXPECT_EQ(LeLicenca(trocado, primeira.publica).erro, "assinatura");

    const QList<TChaveAssinatura> chaves = ChavesDeAssinatura(*DM1->ZConnection);
    ASSERT_EQ(chaves.size(), 2);
    // Newest first.
    EXPECT_EQ(chaves[0].id, segunda.id);
    EXPECT_EQ(chaves[1].id, primeira.id);
    // 32 bytes are 44 characters in base64, and the line feed makes 45.
    EXPECT_EQ(TextoDaChavePublica(chaves[1].publica), primeira.publica.toBase64() + '\n');
    EXPECT_EQ(TextoDaChavePublica(chaves[1].publica).size(), 45);
}

// Two programs issuing at the same time, each on its own connection: every file gets a number of
// its own, and every file and record agree.
TEST_F(EmissaoTest, TwoProgramsIssuingAtOnceGetDistinctNumbers) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(4, 'NFE', '2031-03-01', '2031-03-01', 12)");
    const TChaveAssinatura chave = CriaChave();
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
    const TZConnection& modelo = *DM1->ZConnection;
    constexpr int Vezes = 15;
    std::vector<TLicencaEmitida> emitidas[2];
    std::string erros[2];
    const auto programa = [&](int k, qint64 cliente) {
        // An exception that leaves a thread ends the whole process, so it is kept as text and
        // checked after the join.
        try {
            TZConnection conexao;
            conexao.SetHostName(modelo.HostName());
            conexao.SetPort(modelo.Port());
            conexao.SetUser(modelo.User());
            conexao.SetPassword(modelo.Password());
            conexao.SetDatabase(modelo.Database());
            conexao.SetCatalog(modelo.Catalog());
            conexao.SetProperties(modelo.Properties());
            // Nothing here commits, so the records counted at the end are there only because
            // EmiteLicencas commits its own work.
            conexao.SetAutoCommit(false);
            conexao.SetTransactIsolationLevel(tiReadCommitted);
            for (int i = 0; i < Vezes; ++i) {
                // Both customers in every issue, in another order: their rows are locked in order.
                const TEmissaoLicencas feito = EmiteLicencas(
                    conexao, assinante,
                    k ? QList<qint64>{cliente, ClienteA} : QList<qint64>{ClienteA, cliente}, DiaFixo,
                    QString::number(Administrador), [&](const TClienteLicenca& c) {
                        // The program's digit is in the name, so even two equal numbers would give
                        // two files, and the duplicate would show up in the check of numbers
                        // instead of as an overwritten file.
                        return Pasta().filePath(QStringLiteral("p%1-%2").arg(k).arg(c.conteudo.numero));
                    });
                emitidas[k].insert(emitidas[k].end(), feito.emitidas.begin(), feito.emitidas.end());
            }
        } catch (const std::exception& e) {
            erros[k] = e.what();
        }
    };
    std::thread um(programa, 0, ClienteD), dois(programa, 1, ClienteD);
    um.join();
    dois.join();
    // Checked before the lists, which are incomplete if a program stopped early.
    ASSERT_EQ(erros[0], "");
    ASSERT_EQ(erros[1], "");
    std::set<qint64> numeros;
    for (const auto& lista : emitidas)
        for (const TLicencaEmitida& e : lista) {
            // insert reports false for a number already in the set, whichever program received it.
            EXPECT_TRUE(numeros.insert(e.numero).second) << e.numero;
            const Lido l = LeLicenca(Le(e.arquivo), chave.publica);
            EXPECT_EQ(l.erro, "") << e.arquivo.toStdString();
            EXPECT_EQ(l.numero, QString::number(e.numero));
            // Compares the database row with what the issuing program was told, customer and
            // digest, for the same number.
            EXPECT_EQ(Valor(QStringLiteral(
                                "SELECT CONCAT(idPessoa, '|', sha256) FROM arquivosLicenca WHERE numero = %1")
                                .arg(e.numero)),
                      QStringLiteral("%1|%2").arg(e.idPessoa).arg(e.sha256));
        }
    // Two programs, 15 issues each, two customers per issue: 60 numbers and 60 records.
    EXPECT_EQ(numeros.size(), 4u * Vezes);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM arquivosLicenca"), QString::number(4 * Vezes));
}

// A file that cannot be written undoes the whole issue: no number kept, no other file left.
TEST_F(EmissaoTest, AFileThatCannotBeWrittenUndoesTheIssue) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(4, 'NFE', '2031-03-01', '2031-03-01', 12)");
    CriaChave();
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
    const QString semPasta = Pasta().filePath("nao-existe/d.txt");
    try {
        EmiteLicencas(*DM1->ZConnection, assinante, {ClienteA, ClienteD}, DiaFixo, "7",
                      [&](const TClienteLicenca& c) {
                          return c.idPessoa == ClienteA ? Pasta().filePath("a.txt") : semPasta;
                      });
        ADD_FAILURE() << "issued";
    } catch (const Exception& e) {
        // Only the beginning is compared, as text may follow the path. The general sentence and
        // the cause are separated by a carriage return.
        EXPECT_TRUE(e.Message().startsWith(
            "Nenhum arquivo de licença foi emitido.\rNão foi possível gravar o arquivo " + semPasta))
            << e.what();
    }
    EXPECT_TRUE(Pasta().entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Registros(), QStringList());
    // The failed issue must have been rolled back by EmiteLicencas itself, leaving the program's
    // connection with nothing pending.
    EXPECT_FALSE(DM1->ZConnection->UncommittedWrites());
}

// Six hundred customers go in two statements of numbers; a file that fails in the second half, while
// the first half's digests are under way on the server, undoes everything, and the connection goes
// on working.
TEST_F(EmissaoTest, AFailureHalfWayThroughManyCustomersUndoesEverythingAndTheConnectionGoesOn) {
    // MariaDB's sequence tables supply the 600 rows. The documents are distinct and 14 digits
    // long: 101 gives 99, 000101 and 000100 in a row.
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj) SELECT seq, 'C', 'J', "
                "CONCAT('CLIENTE ', seq), CONCAT('99', LPAD(seq, 6, '0'), '000100') FROM seq_101_to_700");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) SELECT seq, CONCAT('SN-', seq) FROM seq_101_to_700");
    exec(raw(),
         "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) SELECT seq, 'FIN', "
         "'2031-01-01', '2031-01-01', 12 FROM seq_101_to_700");
    QList<qint64> ids;
    for (int i = 101; i <= 700; ++i)
        ids << i;
    CriaChave();
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(Frase));
    const auto destino = [this](const TClienteLicenca& c) {
        // 650 is the 550th of the 600, so hundreds of customers precede it in key order.
        return Pasta().filePath(c.idPessoa == 650 ? QStringLiteral("nao-existe/x.txt")
                                                  : QString::number(c.idPessoa) + QStringLiteral(".txt"));
    };
    EXPECT_THROW(EmiteLicencas(*DM1->ZConnection, assinante, ids, DiaFixo, "7", destino), Exception);
    EXPECT_TRUE(Pasta().entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM arquivosLicenca"), "0");

    // The same connection and signer are used again without the failing customer. Results of the
    // first attempt left unread on the connection would disturb this call.
    ids.removeOne(650);
    const TEmissaoLicencas feito = EmiteLicencas(*DM1->ZConnection, assinante, ids, DiaFixo, "7", destino);
    EXPECT_EQ(feito.emitidas.size(), 599u);
    // The digest is asked for in the database because it is stored apart from the number: 599 rows
    // without NULL show that each record received one.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM arquivosLicenca WHERE sha256 IS NOT NULL"), "599");
    EXPECT_EQ(Pasta().entryList(QDir::Files).size(), 599);
}

} // namespace
} // namespace assinatura
