/*
 * Takes a passphrase from one or two password boxes and hands it to the caller as a TSegredo. Pede
 * runs the window modally; accept checks the text, moves it into frase_ and ends the loop, after
 * which Pede moves it out to the caller. Limpa empties the boxes on acceptance, on refusal, on
 * cancelling and on destruction.
 */
#include "registers/UfrmFraseSenha.h"

#include "util/UMensagens.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* CaixaDeSenha(QWidget* pai, const char* nome) {
    auto* caixa = new QLineEdit(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->setEchoMode(QLineEdit::Password);
    // No completion or drag out of the box, and no input method holding what was typed.
    caixa->setDragEnabled(false);
    caixa->setAttribute(Qt::WA_InputMethodEnabled, false);
    caixa->setMinimumWidth(caixa->fontMetrics().averageCharWidth() * 32);
    return caixa;
}

} // namespace

TfrmFraseSenha::TfrmFraseSenha(QWidget* parent, Uso uso, const QString& titulo, const QString& texto)
    : QDialog(parent), uso_(uso) {
    setObjectName(QStringLiteral("frmFraseSenha"));
    setWindowTitle(titulo);
    setModal(true);

    lblTexto = new QLabel(texto, this);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setWordWrap(true);
    edFrase = CaixaDeSenha(this, "edFrase");
    lblFrase = new QLabel(QStringLiteral("&Frase-senha:"), this);
    lblFrase->setBuddy(edFrase);
    auto* campos = new QFormLayout;
    campos->addRow(lblFrase, edFrase);
    // When signing, edConfirma stays null, so code that touches it must test the pointer or the
    // use first.
    if (uso_ == Uso::NovaChave) {
        edConfirma = CaixaDeSenha(this, "edConfirma");
        lblConfirma = new QLabel(QStringLiteral("&Repita a frase-senha:"), this);
        lblConfirma->setBuddy(edConfirma);
        campos->addRow(lblConfirma, edConfirma);
    }

    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    connect(BtnOk, &QPushButton::clicked, this, &TfrmFraseSenha::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &TfrmFraseSenha::reject);
    // Esc and the title bar's close button also end in rejected, so this covers more than
    // BtnCancelar.
    connect(this, &QDialog::rejected, this, &TfrmFraseSenha::Limpa);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancelar);
    auto* janela = new QVBoxLayout(this);
    janela->addWidget(lblTexto);
    janela->addLayout(campos);
    janela->addLayout(botoes);
    edFrase->setFocus();
}

TfrmFraseSenha::~TfrmFraseSenha() {
    // The boxes are still alive here: QObject deletes the children after this body has run.
    Limpa();
}

void TfrmFraseSenha::Limpa() {
    for (QLineEdit* caixa : {edFrase, edConfirma})
        if (caixa)
            caixa->clear();
}

// Length and equality are checked for a new key only; when signing, the text is taken as typed,
// even empty.
void TfrmFraseSenha::accept() {
    TSegredo frase = TSegredo::DeTexto(edFrase->text());
    if (uso_ == Uso::NovaChave) {
        QString erro;
        // Counts code points, not UTF-16 units: an emoji has size 2 in a QString but counts as 1
        // here.
        if (edFrase->text().toUcs4().size() < TamanhoMinimoFrase)
            erro = FraseCurtaMensagem();
        else if (edFrase->text() != edConfirma->text())
            erro = FrasesDiferentesMensagem();
        if (!erro.isEmpty()) {
            // Both boxes are emptied before the message, so the text does not wait behind it, and
            // the user types both again.
            Limpa();
            Mensagem(erro, windowTitle(), mb::MB_ICONERROR | mb::MB_OK);
            edFrase->setFocus();
            return;
        }
    }
    // Has to be set before QDialog::accept ends exec(), because Pede reads it right after.
    frase_ = std::move(frase);
    Limpa();
    QDialog::accept();
}

std::optional<TSegredo> TfrmFraseSenha::Pede(QWidget* parent, Uso uso, const QString& titulo,
                                             const QString& texto) {
    TfrmFraseSenha janela(parent, uso, titulo, texto);
    if (janela.exec() != QDialog::Accepted)
        return std::nullopt;
    // The explicit move is needed because frase_ is a member, which a return statement would not
    // move by itself.
    return std::move(janela.frase_);
}
