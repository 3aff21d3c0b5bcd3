/*
 * Operates check lists and the login window by clicks and keystrokes, then judges a login by the
 * window closing and by the operator id left in IdOperadorLogado.
 */
#include "BancoOperadores.h"

#include "data/USenha.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>

using namespace testsupport;

void BancoOperadores::ClicaMarca(QListWidget* lista, int i) {
    QListWidgetItem* item = lista->item(i);
    // Scrolling comes first because visualItemRect gives viewport coordinates, and a row out of
    // view would put the click outside the visible area.
    lista->scrollToItem(item);
    QStyleOptionViewItem opcao;
    opcao.initFrom(lista->viewport());
    opcao.rect = lista->visualItemRect(item);
    // Without HasCheckIndicator the style reserves no room for the box, so the rectangle computed
    // below would be useless as a click target.
    opcao.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opcao.font = lista->font();
    opcao.text = item->text();
    const QRect marca =
        lista->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcao, lista->viewport());
    Clica(lista->viewport(), marca.center());
}

bool BancoOperadores::Entra(const QString& usuario, const QString& senha) {
    // The window a refused login left open, or a new one as "Login / Logout" opens it (which an
    // operator whose group lacks that item could not choose).
    if (!Janela<TfrmLogin>())
        MDI->CriarLst<TfrmLogin>();
    auto* login = Janela<TfrmLogin>();
    if (!login)
        return false;
    Ativa();
    // The keys typed next rely on the focus starting in the user box.
    if (QApplication::focusWidget() != login->edtUsuario)
        return false;
    Digita(usuario);
    Tecla(Qt::Key_Tab);
    Digita(senha);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    if (Janela<TfrmLogin>())
        return false;
    const QString id =
        Valor(QStringLiteral("SELECT idOperador FROM operadores WHERE log = %1 ORDER BY idOperador LIMIT 1")
                  .arg(Literal(usuario)));
    // An empty id fails outright, so it cannot match an empty IdOperadorLogado.
    return !id.isEmpty() && IdOperadorLogado == id;
}
