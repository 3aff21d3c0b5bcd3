#include "platform/ui/UAction.h"

#include "platform/ui/UAplicacao.h"
#include "platform/ui/UImageList.h"

#include <QKeyEvent>

TAction::TAction(QObject* owner) : QAction(owner) {
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TAction::Execute() {
    if (!OnExecute)
        return false;
    ExecutaProtegido(OnExecute);
    return true;
}

void TAction::Update() {
    if (!OnExecute)
        setEnabled(false);
}

namespace {

// Claims its control's keys in the ShortcutOverride that Qt sends the focused control before it
// looks for a shortcut: the key then comes to the control as a plain key press.
class TTeclasReservadas : public QObject {
public:
    TTeclasReservadas(QWidget* controle, const QList<Qt::Key>& teclas) : QObject(controle), teclas_(teclas) {}

    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() != QEvent::ShortcutOverride ||
            !teclas_.contains(Qt::Key(static_cast<QKeyEvent*>(evento)->key())))
            return false;
        // Accepted, and still seen by the control and its other filters (a combo box's list
        // closes on the key already here).
        evento->accept();
        return false;
    }

private:
    QList<Qt::Key> teclas_;
};

} // namespace

QAction* NovoComando(QWidget* janela, const char* nome, const TComando& comando, std::function<void()> faz) {
    auto* acao = new QAction(comando.Texto, janela);
    acao->setObjectName(QString::fromLatin1(nome));
    if (comando.Figura >= 0)
        acao->setIcon(ImageList().Picture(comando.Figura));
    acao->setShortcuts(comando.Teclas);
    acao->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const QString dica = comando.Dica.isEmpty() ? comando.Texto : comando.Dica;
    acao->setToolTip(comando.Teclas.isEmpty()
                         ? dica
                         : dica + QStringLiteral(" (") +
                               comando.Teclas.first().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    QObject::connect(acao, &QAction::triggered, janela, [faz = std::move(faz)] { ExecutaProtegido(faz); });
    janela->addAction(acao);
    return acao;
}

void TeclasSoEm(QAction* comando, QWidget* controle) {
    if (auto* janela = qobject_cast<QWidget*>(comando->parent()))
        janela->removeAction(comando);
    comando->setShortcutContext(Qt::WidgetShortcut);
    controle->addAction(comando);
}

void ReservaTeclas(QWidget* controle, const QList<Qt::Key>& teclas) {
    controle->installEventFilter(new TTeclasReservadas(controle, teclas));
}

TBotaoComando::TBotaoComando(QAction* comando, QWidget* pai) : QPushButton(pai), comando_(comando) {
    acompanha();
    connect(comando, &QAction::changed, this, &TBotaoComando::acompanha);
    connect(this, &QPushButton::clicked, comando, &QAction::trigger);
}

void TBotaoComando::acompanha() {
    setText(comando_->text());
    setIcon(comando_->icon());
    setToolTip(comando_->toolTip());
    setEnabled(comando_->isEnabled());
    // Hidden or not as the command is; a button never shown on its own before its window is.
    if (isHidden() == comando_->isVisible())
        setHidden(!comando_->isVisible());
}

TBotaoComando* BotaoDe(const QAction* comando) {
    const auto* janela = qobject_cast<const QWidget*>(comando ? comando->parent() : nullptr);
    if (!janela)
        return nullptr;
    for (TBotaoComando* botao : janela->findChildren<TBotaoComando*>())
        if (botao->Comando() == comando)
            return botao;
    return nullptr;
}
