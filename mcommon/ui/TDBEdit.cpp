#include "TDBEdit.h"

#include "ErrorHandler.h"
#include "TDataSource.h"

#include <QFocusEvent>
#include <QKeyEvent>

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited: the user's typing only, never our own setText().
    GuardedConnect(this, &QLineEdit::textEdited, this, &TDBEdit::userEdited);
    refresh();
}

void TDBEdit::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_modified = false;
    relink();
    refresh();
}

void TDBEdit::SetDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    m_modified = false;
    refresh();
}

TDataSet *TDBEdit::LinkedDataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

TField *TDBEdit::Field() const
{
    TDataSet *ds = LinkedDataSet();
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

void TDBEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refresh();
}

void TDBEdit::relink()
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (!m_source)
        return;
    m_links << GuardedConnect(m_source.data(), &TDataSource::stateChanged, this, &TDBEdit::stateChanged)
            << GuardedConnect(m_source.data(), &TDataSource::activeChanged, this, &TDBEdit::stateChanged)
            << GuardedConnect(m_source.data(), &TDataSource::recordChanged, this, &TDBEdit::refresh)
            << GuardedConnect(m_source.data(), &TDataSource::dataSetChanged, this, &TDBEdit::refresh)
            << GuardedConnect(m_source.data(), &TDataSource::scrolled, this, &TDBEdit::refresh)
            << GuardedConnect(m_source.data(), &TDataSource::rowRemoved, this, &TDBEdit::refresh);
}

void TDBEdit::stateChanged()
{
    // Back in browse, the row was posted or cancelled: whatever was typed is history.
    TDataSet *ds = LinkedDataSet();
    if (!ds || !ds->Editing())
        m_modified = false;
    refresh();
}

void TDBEdit::refresh()
{
    TField *field = Field();
    TDataSet *ds = LinkedDataSet();
    const bool usable = field && ds->Active() && !field->ReadOnly();
    QLineEdit::setReadOnly(m_readOnly || !usable);
    setMaxLength(field && field->Kind() == TFieldKind::String && field->Size() > 0 ? field->Size() : 32767);
    if (m_modified)
        return;
    const QString text = field && ds->Active() ? field->Text() : QString();
    if (text != this->text())
        setText(text);
}

void TDBEdit::userEdited()
{
    if (m_modified)
        return;
    TDataSet *ds = LinkedDataSet();
    if (!ds || !Field())
        return;
    // Set first: Edit() of an empty dataset appends, and the new row's notifications must not
    // overwrite the character just typed.
    m_modified = true;
    try {
        if (!ds->Editing())
            ds->Edit();
    } catch (...) {
        m_modified = false;
        refresh();
        throw;
    }
}

void TDBEdit::UpdateRecord()
{
    if (!m_modified)
        return;
    TField *field = Field();
    TDataSet *ds = LinkedDataSet();
    if (!field || !ds) {
        m_modified = false;
        return;
    }
    try {
        if (!ds->Editing())
            ds->Edit();
        field->SetText(text());
    } catch (...) {
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
        throw;
    }
    m_modified = false;
    refresh(); // shows the value as the field writes it
}

void TDBEdit::Reset()
{
    m_modified = false;
    refresh();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking the focus is no leaving of the edit (our own error box
    // would be one).
    const Qt::FocusReason reason = event->reason();
    if (!m_modified || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Reported from the event loop: no box opens in the middle of a focus change.
    GuardDeferred([this] { UpdateRecord(); });
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_modified && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        bool written = false;
        Guard([&] {
            UpdateRecord();
            written = true;
        });
        if (!written) {
            event->accept(); // a refused value must not press the dialog's default button
            return;
        }
    } else if (m_modified && event->key() == Qt::Key_Escape) {
        Reset();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
