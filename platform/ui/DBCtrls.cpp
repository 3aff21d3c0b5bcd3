#include "platform/ui/DBCtrls.h"

#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMascara.h"
#include "util/UErro.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QValidator>
#include <functional>

// ---- TFieldLink -----------------------------------------------------------------------------------

TFieldLink::TFieldLink(std::function<void()> carregar, std::function<void()> estado,
                       std::function<void()> gravar)
    : carregar_(std::move(carregar)), estado_(std::move(estado)), gravar_(std::move(gravar)) {}

void TFieldLink::SetDataSource(TDataSource* source) {
    if (source_ == source)
        return;
    source_ = source;
    reconnect();
    carregar_();
}

void TFieldLink::SetDataField(const QString& name) {
    field_ = name;
    carregar_();
}

void TFieldLink::reconnect() {
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    if (!source_)
        return;
    const auto carregar = [this] { carregar_(); };
    connections_ << connect(source_, &TDataSource::dataChanged, this, carregar)
                 << connect(source_, &TDataSource::recordChanged, this, carregar)
                 << connect(source_, &TDataSource::stateChanged, this, [this] { estado_(); })
                 << connect(source_, &TDataSource::fieldChanged, this,
                            [this](TField* f) {
                                // A lookup or calculated field follows the fields it is made from.
                                const TField* meu = Field();
                                if (!f || !meu || f == meu || meu->FieldKind() != fkData)
                                    carregar_();
                            })
                 << connect(source_, &TDataSource::updateData, this,
                            [this] {
                                if (gravar_)
                                    gravar_();
                            })
                 // A data source that goes away leaves the control empty rather than dangling.
                 << connect(source_, &QObject::destroyed, this, carregar);
}

TField* TFieldLink::Field() const {
    TDataSet* ds = DataSet();
    return ds && !field_.isEmpty() ? ds->FindField(field_) : nullptr;
}

bool TFieldLink::Active() const {
    TDataSet* ds = DataSet();
    return ds && ds->Active() && Field();
}

bool TFieldLink::CanModify() const {
    if (!Active())
        return false;
    const TField* f = Field();
    return DataSet()->CanModify() && f->FieldKind() == fkData && !f->ReadOnly();
}

bool TFieldLink::Edit() {
    if (!CanModify())
        return false;
    TDataSet* ds = DataSet();
    if (ds->State() == dsBrowse)
        ds->Edit();
    return ds->State() == dsEdit || ds->State() == dsInsert;
}

// ---- TCaixaDeCampo ---------------------------------------------------------------------------------

TCaixaDeCampo::TCaixaDeCampo()
    : link_([this] { Recarrega(); }, [this] { AtualizaLeitura(); },
            [this] {
                if (modified_)
                    EscreveTexto();
            }) {}

TCaixaDeCampo::~TCaixaDeCampo() = default;

void TCaixaDeCampo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    AtualizaLeitura();
}

bool TCaixaDeCampo::EscreveTexto() {
    if (!modified_)
        return false;
    TField* f = link_.Field();
    if (!f || !link_.Active())
        return false;
    // Throws for a text the field cannot take; the field keeps its value and the text stays
    // modified, so the next post asks again.
    f->SetText(TextoGravado());
    modified_ = false;
    return true;
}

void TCaixaDeCampo::DoExit() {
    EscreveTexto();
}

void TCaixaDeCampo::AtualizaLeitura() {
    DefineSomenteLeitura(readOnly_ || !link_.CanModify());
}

void TCaixaDeCampo::Alterado(const QString& texto, int cursor) {
    if (carregando_)
        return;
    TDataSet* ds = link_.DataSet();
    if (ds && ds->State() == dsBrowse) {
        // The first change to a browsed record puts it into edit state; an empty dataset gets a
        // new record, which shows empty values: the text typed is put back on top.
        bool editando = false;
        ExecutaProtegido([&] { editando = link_.Edit(); });
        if (!editando) {
            Recarrega();
            return;
        }
        if (TextoMostrado() != texto) {
            QScopedValueRollback guarda(carregando_, true);
            RepoeTexto(texto, cursor);
        }
    }
    modified_ = true;
}

void TCaixaDeCampo::Saiu(const QFocusEvent& evento) {
    // A context menu or another application taking the focus is not leaving the box.
    if (evento.reason() == Qt::PopupFocusReason || evento.reason() == Qt::ActiveWindowFocusReason)
        return;
    ExecutaProtegido([this] { DoExit(); });
}

bool TCaixaDeCampo::TeclaTratada(QKeyEvent& evento) {
    // The dataset may have been made read-only since the record was shown.
    AtualizaLeitura();
    // Esc drops a typed text and shows the field again; the key still goes on to the window.
    if (evento.key() != Qt::Key_Escape || !modified_)
        return false;
    Recarrega();
    evento.ignore();
    return true;
}

// ---- TDBEdit ----------------------------------------------------------------------------------------

namespace {

// Runs on every change the user makes (typing, pasting, dropping), never on texts set by the
// program: a one-line edit keeps what comes before the first line break of an inserted text,
// and an upper-case edit turns letters to upper case.
class TValidadorLinha : public QValidator {
public:
    TValidadorLinha(const bool* upper, std::function<TFieldType()> tipo, QObject* parent)
        : QValidator(parent), upper_(upper), tipo_(std::move(tipo)) {}

    State validate(QString& input, int& pos) const override {
        const qsizetype quebra =
            input.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
        if (quebra >= 0) {
            // The breaks can only come from the text just inserted, which ends at the cursor.
            const qsizetype fimInserido = std::max<qsizetype>(pos, quebra);
            input = input.left(quebra) + input.mid(fimInserido);
            pos = static_cast<int>(quebra);
            input.remove(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
        }
        if (*upper_)
            input = input.toUpper();
        // A whole-number field takes digits only: "850,50" in a yearly value is refused as it is
        // typed, not by the server's English at the save.
        const TFieldType tipo = tipo_();
        if ((tipo == ftLargeint || tipo == ftInteger) &&
            !QRegularExpression(QStringLiteral("^\\s*-?\\d*\\s*$")).match(input).hasMatch())
            return Invalid;
        return Acceptable;
    }

private:
    const bool* upper_;
    std::function<TFieldType()> tipo_;
};

constexpr const char* kMascaraData = "!00/00/0000;1;_";

} // namespace

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TValidadorLinha(
        &upper_,
        [this] {
            // An amount in reais is read whole when it is written: no character of it is dropped.
            const TField* f = link_.Field();
            return f && !reais_ && MascaraAtual().isEmpty() ? f->DataType() : ftUnknown;
        },
        this));
    // The cursor before the change: the text typed goes back where it was typed.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& texto) { Alterado(texto, cursorPosition()); });
    Recarrega();
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::SetEditMask(const QString& mascara) {
    editMask_ = mascara;
    Recarrega();
}

QString TDBEdit::MascaraAtual() const {
    if (!editMask_.isEmpty())
        return editMask_;
    const TField* f = link_.Field();
    if (!f)
        return {};
    if (!f->EditMask().isEmpty())
        return f->EditMask();
    return f->DataType() == ftDate ? QString::fromLatin1(kMascaraData) : QString();
}

void TDBEdit::SetCharCaseUpper(bool upper) {
    upper_ = upper;
    // The text shown follows at once, as the platform's upper-case edit shows its text.
    if (!modified_)
        Recarrega();
}

void TDBEdit::SetReais(bool reais) {
    reais_ = reais;
    if (!modified_)
        Recarrega();
}

QString TDBEdit::TextoGravado() const {
    if (reais_) {
        const TField* f = link_.Field();
        const QString campo = f ? f->DisplayLabel() : DataField();
        qint64 valor = 0;
        switch (LeReais(text(), valor)) {
        case TLeituraReais::Vazio:
            return {};
        case TLeituraReais::Valor:
            return QString::number(valor);
        case TLeituraReais::Centavos:
            throw Exception(
                QStringLiteral("O campo %1 é em reais inteiros: \"%2\" tem centavos.").arg(campo, text()));
        case TLeituraReais::Invalido:
            break;
        }
        throw Exception(QStringLiteral("O campo %1 não entende \"%2\": escreva o valor em reais, como 1850, "
                                       "1.850 ou 1.850,00.")
                            .arg(campo, text()));
    }
    const QString mascara = MascaraAtual();
    return mascara.isEmpty() ? text() : TextoParaGravar(mascara, displayText());
}

void TDBEdit::Recarrega() {
    QScopedValueRollback guarda(carregando_, true);
    aplicaMascara();
    QString texto;
    if (link_.Active()) {
        try {
            const TField* f = link_.Field();
            texto = reais_ ? (f->IsNull() ? QString() : MostraReais(f->AsLargeInt()))
                           : TextoParaMostrar(MascaraAtual(), f->Text());
        } catch (const std::exception&) {
            // A value that cannot be shown leaves the box empty; it is no error of the user's.
        }
    }
    setText(upper_ ? texto.toUpper() : texto);
    setModified(false);
    modified_ = false;
    AtualizaLeitura();
}

void TDBEdit::aplicaMascara() {
    const QString qt = MascaraQt(MascaraAtual());
    if (qt != mascaraAplicada_) {
        setInputMask(qt);
        mascaraAplicada_ = qt;
    }
    if (qt.isEmpty()) {
        const TField* f = link_.Field();
        setMaxLength(f && f->DataType() == ftString && f->Size() > 0 ? f->Size() : 32767);
    }
}

void TDBEdit::RepoeTexto(const QString& texto, int cursor) {
    setText(texto);
    setCursorPosition(cursor);
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Saiu(*event);
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    if (!TeclaTratada(*event))
        QLineEdit::keyPressEvent(event);
}

// ---- TDBMemo ----------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    ReservaTeclas(this, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape});
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { Alterado(toPlainText(), textCursor().position()); });
    Recarrega();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::Recarrega() {
    QScopedValueRollback guarda(carregando_, true);
    QString texto;
    if (link_.Active()) {
        try {
            texto = link_.Field()->AsString();
        } catch (const std::exception&) {
        }
    }
    if (texto != toPlainText())
        setPlainText(texto);
    modified_ = false;
    AtualizaLeitura();
}

void TDBMemo::RepoeTexto(const QString& texto, int cursor) {
    setPlainText(texto);
    QTextCursor c = textCursor();
    c.setPosition(std::min(cursor, static_cast<int>(texto.size())));
    setTextCursor(c);
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    Saiu(*event);
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
    if (!TeclaTratada(*event))
        QPlainTextEdit::keyPressEvent(event);
}

// ---- TDBRadioGroup ----------------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent), link_([this] { carrega(); }, [this] { atualizaLeitura(); }, {}),
      group_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
    // The checked state, not the click: a screen reader's "toggle", like the arrow keys, checks
    // a button without clicking it, and the field must follow whatever the user checked.
    connect(group_, &QButtonGroup::idToggled, this, [this](int index, bool marcado) {
        if (marcado && !marcando_)
            clicado(index);
    });
}

TDBRadioGroup::~TDBRadioGroup() = default;

TDataSource* TDBRadioGroup::DataSource() const {
    return link_.DataSource();
}
void TDBRadioGroup::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
}
QString TDBRadioGroup::DataField() const {
    return link_.DataField();
}
void TDBRadioGroup::SetDataField(const QString& name) {
    link_.SetDataField(name);
}
TField* TDBRadioGroup::Field() const {
    return link_.Field();
}

void TDBRadioGroup::SetItems(const QStringList& captions) {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    items_ = captions;
    index_ = -1;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_.at(i), this);
        b->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        group_->addButton(b, i);
        layout_->addWidget(b);
    }
    carrega();
}

void TDBRadioGroup::SetValues(const QStringList& values) {
    values_ = values;
    carrega();
}

int TDBRadioGroup::ItemIndex() const {
    return index_;
}

void TDBRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < items_.size() && link_.CanModify() && !readOnly_) {
        if (link_.Edit()) {
            link_.Field()->SetText(valorDe(index));
            return; // the field's change shows the item
        }
    }
    marca(index);
}

QString TDBRadioGroup::Value() const {
    return valorDe(index_);
}

void TDBRadioGroup::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    atualizaLeitura();
}

QAbstractButton* TDBRadioGroup::Button(int index) const {
    return group_->button(index);
}

QString TDBRadioGroup::valorDe(int index) const {
    if (index < 0 || index >= items_.size())
        return {};
    if (values_.isEmpty())
        return items_.at(index);
    return index < values_.size() ? values_.at(index) : QString();
}

void TDBRadioGroup::carrega() {
    if (link_.Active()) {
        QString valor;
        try {
            valor = link_.Field()->Text();
        } catch (const std::exception&) {
        }
        marca(values_.isEmpty() ? static_cast<int>(items_.indexOf(valor))
                                : static_cast<int>(values_.indexOf(valor)));
    } else if (link_.DataSource()) {
        marca(-1);
    }
    atualizaLeitura();
}

void TDBRadioGroup::atualizaLeitura() {
    // The buttons stay readable; a click on a group that cannot be written is undone (clicado).
}

void TDBRadioGroup::marca(int index) {
    if (index < -1 || index >= items_.size())
        index = -1;
    // The buttons may show a user's click already: put them in line with the index in any case.
    {
        const QScopedValueRollback guarda(marcando_, true);
        group_->setExclusive(false);
        for (QAbstractButton* b : group_->buttons())
            b->setChecked(group_->id(b) == index);
        group_->setExclusive(true);
    }
    if (index == index_)
        return;
    index_ = index;
    emit changed();
}

void TDBRadioGroup::clicado(int index) {
    if (!link_.DataSource()) {
        marca(index);
        return;
    }
    if (readOnly_ || !link_.CanModify()) {
        marca(index_);
        return;
    }
    ExecutaProtegido([&] {
        if (link_.Edit())
            link_.Field()->SetText(valorDe(index));
    });
    carrega();
}
