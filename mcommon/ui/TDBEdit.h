#pragma once
// A line edit bound to one field of a data source. It shows the field's Text() (through the
// field's get-text handler) and follows the dataset while nobody types into it. Typing puts
// the dataset into edit; the typed text reaches the field when the edit is left (Tab, a click
// elsewhere, Enter) or when FlushEdits() runs before a post. Text that is no value of the
// field is refused with its message and stays in the edit, with the focus. Esc drops it.

#include "TDataLinks.h"
#include "TDataSource.h"

#include <QLineEdit>
#include <QPointer>

class TDBEdit : public QLineEdit, public TDataLink {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    void SetDataField(const QString &fieldName);
    QString DataField() const { return m_fieldName; }
    TField *Field() const; // null while the dataset has no such field

    // The edit is also read-only while it has no field, the dataset is closed or the field is.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    TDataSet *LinkedDataSet() const override;
    bool HasPendingEdit() const override { return m_modified; }
    void UpdateRecord() override;

    // Drops typed text and shows the field's text again.
    void Reset();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relink();
    void refresh();
    void stateChanged();
    void userEdited();

    QPointer<TDataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
};
