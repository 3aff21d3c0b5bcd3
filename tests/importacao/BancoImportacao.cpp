/*
 * Seeds the cities that the import tests look up, and hands each test a fresh importer or a CSV
 * file on disk.
 */
#include "BancoImportacao.h"

#include <QFile>

using namespace testsupport;

namespace importacao {

void BancoImportacao::Semeia() {
    // Names are stored in unaccented capitals, so a file's "São Paulo" matches only when accents
    // and case are ignored.
    exec(raw(), "INSERT INTO cidades (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'SAO PAULO'), "
                "('3509502', 'SP', 'CAMPINAS'), ('3549904', 'SP', 'SAO JOSE DOS CAMPOS'), "
                "('4302303', 'RS', 'BOM JESUS'), ('2202000', 'PI', 'BOM JESUS'), "
                "('3304557', 'RJ', 'RIO DE JANEIRO')");
}

TImportacaoPessoas BancoImportacao::Importacao() const {
    return TImportacaoPessoas(*dm->ZConnection, *dm->zqPessoas);
}

QString BancoImportacao::Arquivo(const QByteArray& bytes, const QString& nome) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    // Truncate makes a second call with the same name replace the earlier file.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return caminho;
}

} // namespace importacao
