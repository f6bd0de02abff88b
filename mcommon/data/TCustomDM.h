#pragma once
// Base of a module's data module: it holds the connection its datasets work on, the field
// validations applied before a post, and the database helpers the modules share.

#include "TDataSet.h"

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TZConnection;
struct TTableInfo;

using TStringArr = QStringList; // "column=value" entries
using TFieldTest = std::function<bool(TField &)>;

struct TFieldValidation {
    TField *Field = nullptr;
    bool Required = true;
    TFieldTest Test;
    QString RequiredMessage; // %1: the field's display label
    QString InvalidMessage;
};
using TFieldValidations = std::vector<TFieldValidation>;

TFieldValidation FieldValidation(TField &field, bool required, TFieldTest test, const QString &requiredMessage,
                                 const QString &invalidMessage);

// Applies, in order, the validations of the fields that belong to one dataset; the first that
// fails raises EValidationError with its message.
class TValidator {
public:
    explicit TValidator(const TFieldValidations &validations) : m_validations(validations) {}
    void Validate(TDataSet &dataSet) const;

private:
    const TFieldValidations &m_validations;
};

bool TestZeroLength(TField &field);
bool TestDate(TField &field);
bool TestID(TField &field);

class TCustomDM : public QObject {
    Q_OBJECT
public:
    explicit TCustomDM(QObject *parent = nullptr);
    ~TCustomDM() override;

    // Runs the creation handler; the creator calls it once the object is fully constructed.
    void Create() { DataModuleCreate(this); }

    TZConnection *ZConnection() const { return m_connection; }
    // Every query of the data module works on this connection from now on.
    void SetZConnection(TZConnection *connection);

    void CommonBeforePost(TDataSet &dataSet);
    void CommonBeforeDelete(TDataSet &dataSet);

    // Inserts anew each row of table that condition ("column=value") selects, with a new key
    // and each "column=value" override applied. Values are bound, never spliced into SQL.
    int CopyDataSet(const QString &table, const QString &condition, const TStringArr &overrides, const QString &reserved);
    // "column=value" overrides by the table's spelling of each column; a key column is refused,
    // the database assigns it. Throws EDataSetError for an entry that names no column.
    QHash<QString, QString> ParseOverrides(const TTableInfo &table, const TStringArr &overrides) const;
    // The connection, or EDatabaseError when the module has none.
    TZConnection &connection() const;
    qint32 GetLastInsertID();
    // The distinct values the column holds in the table, sorted, into list.
    void GetFieldValues(const QString &column, const QString &table, QStringList &list, bool clearList,
                        const QString &condition, const QString &reserved);

    // True when no other row (among those condition selects, if any) holds the field's value;
    // the row itself, known by its key column, does not count.
    bool TestUnique(TField &field, const QString &table, const QString &column, const QString &keyColumn,
                    const QString &condition, int reserved);

    const TFieldValidations &FieldValidations() const { return m_fieldValidations; }
    const TValidator *Validator() const { return m_validator.get(); }

protected:
    virtual void DataModuleCreate(QObject *sender);
    virtual void CreateFieldValidations() {}
    virtual void CreateRelations() {}

    TFieldValidations m_fieldValidations;
    std::unique_ptr<TValidator> m_validator;

private:
    QPointer<TZConnection> m_connection;
};
