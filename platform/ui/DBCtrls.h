#pragma once

#include "platform/db/DataSource.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

// The link of one control to one field of a data source's dataset: it finds the field by name
// each time (a dataset with fields made at open has new ones after every open) and relays the
// data source's notifications to the control.
//
//   Carregar  the control shows the current record's value again (open, close, another record,
//             a re-read, a post or cancel, its own field set by anyone)
//   Estado    only the state changed (the control re-checks whether it may be written)
//   Gravar    the dataset asks for typed text not yet in the field (before a post, or
//             UpdateRecord); an exception thrown here goes back to the dataset, which then
//             does not post
class TFieldLink : public QObject {
    Q_OBJECT
public:
    // Not a Qt child: the link is a member of its control and goes with it.
    TFieldLink(std::function<void()> carregar, std::function<void()> estado, std::function<void()> gravar);

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return field_; }
    void SetDataField(const QString& name);

    TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    // The field named DataField in the dataset; nullptr without a source, a dataset or a name.
    TField* Field() const;
    // The dataset is open and the field exists.
    bool Active() const;
    // The field can take a value now or after Edit: open updatable dataset, not read-only, a
    // data field that is not read-only.
    bool CanModify() const;
    // Puts a browsing dataset into edit state before the user's first change, as a data-aware
    // control does when it is typed into. True when the dataset is (now) editing or inserting.
    bool Edit();

private:
    void reconnect();

    QPointer<TDataSource> source_;
    QString field_;
    std::function<void()> carregar_, estado_, gravar_;
    QList<QMetaObject::Connection> connections_;
};

// What the data-aware text boxes share, of one line (TDBEdit) or of many (TDBMemo): the link to
// the field; the text typed kept apart until it is written, on focus loss (DoExit), when the data
// source asks (before every post) or through EscreveTexto; the first change to a record that is
// only being browsed putting its dataset into edit state; Esc dropping a typed text (the key
// still goes on to the window); the box read-only when set so, or when the field or its dataset
// cannot be modified.
class TCaixaDeCampo {
public:
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return link_.DataField(); }
    void SetDataField(const QString& name) { link_.SetDataField(name); }
    TField* Field() const { return link_.Field(); }

    // Read-only by choice; the box is also read-only while the field cannot be modified.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // The user changed the text since it was last shown or written.
    bool Modified() const { return modified_; }

    // The value the text stands for, as it would be stored.
    virtual QString TextoGravado() const = 0;

    // Writes a modified text into the field now. Throws the field's error for a text it cannot
    // take (the field and the text stay as they were). True when something was written.
    bool EscreveTexto();

    // Shows the field's value again, dropping a typed text.
    virtual void Recarrega() = 0;

protected:
    TCaixaDeCampo();
    virtual ~TCaixaDeCampo();

    // The standard focus-loss handling: writes a modified text into the field. Throws as
    // EscreveTexto; the focus-out event runs it under ExecutaProtegido, so a subclass can run
    // steps of its own before calling this one.
    virtual void DoExit();

    // The box's text as shown now, and the text typed put back at the cursor after the record
    // went into edit state (which shows the field's value again).
    virtual QString TextoMostrado() const = 0;
    virtual void RepoeTexto(const QString& texto, int cursor) = 0;
    // The box's own read-only state.
    virtual void DefineSomenteLeitura(bool somenteLeitura) = 0;

    // For the box's handlers: the user changed the text (the cursor where it was before the
    // change); the focus left the box; a key came, and whether the box is done with it.
    void Alterado(const QString& texto, int cursor);
    void Saiu(const QFocusEvent& evento);
    bool TeclaTratada(QKeyEvent& evento);
    void AtualizaLeitura();

    TFieldLink link_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool carregando_ = false; // the text shown is the field's, not typed
};

// A one-line data-aware edit.
//
// It shows the field's text (dates dd/mm/yyyy) and keeps what the user types apart until it is
// written (TCaixaDeCampo). A modified text that the field refuses (a bad date, letters in a
// number field) leaves the field as it was: on focus loss the field's error is shown and the text
// stays for correction; before a post the error stops the post, so no record is half-written.
//
// Masks: the field's EditMask, or one set on the control, in the fields' notation (UMascara.h).
// A date field without a mask gets "!00/00/0000;1;_". Without a mask, a text field limits the
// length to the field's Size.
//
// A pasted text with line breaks keeps only what comes before its first break (as a one-line
// edit of the platform does); letters appear in upper case with SetCharCaseUpper(true).
class TDBEdit : public QLineEdit, public TCaixaDeCampo {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    // The mask set on the control; empty means the field's own.
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString& mascara);
    // The mask in use: the control's, the field's, or the date default.
    QString MascaraAtual() const;

    bool CharCaseUpper() const { return upper_; }
    void SetCharCaseUpper(bool upper);

    // An amount in whole reais (a whole-number field): shown "R$ 1.850,00", read as a person
    // writes it (LeReais: "1850", "1.850", "1.850,00"); a text with centavos or of another shape
    // is kept as typed and refused when written, with a message naming the field.
    bool Reais() const { return reais_; }
    void SetReais(bool reais);

    // The value the text stands for, as it would be stored (mask literals and blanks handled).
    // Throws Exception for an amount in reais that cannot be stored.
    QString TextoGravado() const override;

    void Recarrega() override;

protected:
    QString TextoMostrado() const override { return text(); }
    void RepoeTexto(const QString& texto, int cursor) override;
    void DefineSomenteLeitura(bool somenteLeitura) override { setReadOnly(somenteLeitura); }

    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void aplicaMascara();

    QString editMask_;
    QString mascaraAplicada_;
    bool upper_ = false;
    bool reais_ = false;
};

// A data-aware multi-line text. Without a DataField it shows nothing and is read-only. Tab moves
// the focus (it is not typed); Enter starts a new line and Esc is the memo's, whatever keys its
// window gives them.
class TDBMemo : public QPlainTextEdit, public TCaixaDeCampo {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

    QString TextoGravado() const override { return toPlainText(); }
    void Recarrega() override;

protected:
    QString TextoMostrado() const override { return toPlainText(); }
    void RepoeTexto(const QString& texto, int cursor) override;
    void DefineSomenteLeitura(bool somenteLeitura) override { setReadOnly(somenteLeitura); }

    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A data-aware group of radio buttons, one per item. The value of item i is Values[i], or the
// item's caption when no values are given; picking an item (a click, the keyboard or an
// accessibility action: any way that checks its button) writes its value into the field at once
// (putting a browsing dataset into edit state). A field value that matches no item shows no item
// picked (ItemIndex -1).
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);
    ~TDBRadioGroup() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    QString DataField() const;
    void SetDataField(const QString& name);
    TField* Field() const;

    QStringList Items() const { return items_; }
    void SetItems(const QStringList& captions);
    QStringList Values() const { return values_; }
    void SetValues(const QStringList& values);

    int ItemIndex() const;
    // Picks an item by program; writes its value when the field can take it.
    void SetItemIndex(int index);
    // The value of the picked item; empty when none is picked.
    QString Value() const;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // The radio button of item i (for tests and for the window's tab order).
    QAbstractButton* Button(int index) const;

signals:
    // The picked item changed: the user picked another one, or the record shown holds another
    // value. Windows that make other controls depend on the choice (a mask for the document
    // number) need both.
    void changed();

private:
    void carrega();
    void atualizaLeitura();
    void clicado(int index);
    void marca(int index);
    QString valorDe(int index) const;

    TFieldLink link_;
    QStringList items_, values_;
    QButtonGroup* group_;
    QVBoxLayout* layout_;
    bool readOnly_ = false;
    int index_ = -1;
    bool marcando_ = false; // the buttons are being put in line with the field, not picked
};
