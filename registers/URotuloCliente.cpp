/*
 * Puts a bold line on top of a list window, showing the name and number of the current customer.
 * The lambda atualiza rebuilds the text from DM1->zqPessoas, once at creation and again on each
 * signal from DM1->dsPessoas.
 */
#include "registers/URotuloCliente.h"

#include "data/UDM1.h"
#include "forms/UlstBase.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel* RotuloDoCliente(TlstBase* lista) {
    auto* rotulo = new QLabel(lista);
    rotulo->setObjectName(QStringLiteral("lblCliente"));
    rotulo->setContentsMargins(6, 4, 6, 4);
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    // Plain text keeps a company name containing markup characters from being rendered as rich
    // text.
    rotulo->setTextFormat(Qt::PlainText);
    // With another kind of layout, the label stays a child of the window but is not placed in it.
    if (auto* janela = qobject_cast<QVBoxLayout*>(lista->layout()))
        janela->insertWidget(0, rotulo);
    const auto atualiza = [rotulo] {
        const TZQuery* pessoas = DM1 ? DM1->zqPessoas : nullptr;
        const bool ha = pessoas && pessoas->Active() && !pessoas->IsEmpty();
        rotulo->setText(ha ? QStringLiteral("Cliente: %1 (Registro Nº %2)")
                                 .arg(pessoas->FieldByName(QStringLiteral("razaoSocial")).AsString(),
                                      pessoas->FieldByName(QStringLiteral("idPessoa")).AsString())
                           : QStringLiteral("Cliente: —"));
    };
    if (DM1) {
        // The label is the context object, so the connections end when it is destroyed and the
        // lambda cannot use a dead pointer.
        QObject::connect(DM1->dsPessoas, &TDataSource::dataChanged, rotulo, atualiza);
        QObject::connect(DM1->dsPessoas, &TDataSource::recordChanged, rotulo, atualiza);
    }
    atualiza();
    return rotulo;
}
