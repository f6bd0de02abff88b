#pragma once
// The module's one data module: every dataset, data source and field the forms work on, the
// validations of documents and rooms, the defaults of a new document, document numbering,
// the copy of a document with its rooms, and the numbering setting.

#include "TCustomDM.h"
#include "TDataSource.h"
#include "TZQuery.h"
#include "data/ReceptionBookingUnit.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>

class TReceptionDM : public TCustomDM {
    Q_OBJECT
public:
    explicit TReceptionDM(QObject *owner = nullptr);
    ~TReceptionDM() override;

    // --- documents
    TZQuery *ReceptionDocumentZQ;
    TField *ReceptionDocumentZQreceptiondocumentid;
    TField *ReceptionDocumentZQnumber;
    TField *ReceptionDocumentZQcomment;
    TField *ReceptionDocumentZQuserid;
    TField *ReceptionDocumentZQreceptiondocumenttype;
    TField *ReceptionDocumentZQreceptionvisitorid;
    TField *ReceptionDocumentZQarrivaldate;
    TField *ReceptionDocumentZQdeparturedate;
    TField *ReceptionDocumentZQvisitorname;
    TField *ReceptionDocumentZQusername;
    TDataSource *ReceptionDocumentDS;

    // --- rooms of one document
    TZQuery *ReceptionDocumentItemZQ;
    TField *ReceptionDocumentItemZQreceptiondocumentitemid;
    TField *ReceptionDocumentItemZQreceptiondocumentid;
    TField *ReceptionDocumentItemZQreceptionroomid;
    TField *ReceptionDocumentItemZQReceptionRoom;
    TDataSource *ReceptionDocumentItemDS;

    // --- rooms
    TZQuery *ReceptionRoomZQ;
    TField *ReceptionRoomZQreceptionroomid;
    TField *ReceptionRoomZQfloor;
    TField *ReceptionRoomZQnumber;
    TField *ReceptionRoomZQdescription;
    TField *ReceptionRoomZQdefaultcapacity;
    TField *ReceptionRoomZQmaxcapacity;
    TField *ReceptionRoomZQroomsnumber;
    TDataSource *ReceptionRoomDS;

    // --- attributes of one room
    TZQuery *ReceptionRoomAttributeZQ;
    TField *ReceptionRoomAttributeZQreceptionroomattributeid;
    TField *ReceptionRoomAttributeZQreceptionroomid;
    TField *ReceptionRoomAttributeZQroomattribute;
    TField *ReceptionRoomAttributeZQroomattributevalue;
    TDataSource *ReceptionRoomAttributeDS;

    // --- prices of one room
    TZQuery *ReceptionRoomPriceZQ;
    TField *ReceptionRoomPriceZQreceptionroompriceid;
    TField *ReceptionRoomPriceZQreceptionroomid;
    TField *ReceptionRoomPriceZQpersonsnumber;
    TField *ReceptionRoomPriceZQprice;
    TField *ReceptionRoomPriceZQtaxid;
    TDataSource *ReceptionRoomPriceDS;

    // --- visitors
    TZQuery *ReceptionVisitorZQ;
    TField *ReceptionVisitorZQreceptionvisitorid;
    TField *ReceptionVisitorZQfirstname;
    TField *ReceptionVisitorZQlastname;
    TField *ReceptionVisitorZQorganizationname;
    TField *ReceptionVisitorZQaddress;
    TField *ReceptionVisitorZQcity;
    TField *ReceptionVisitorZQdescription;
    TField *ReceptionVisitorZQfax;
    TField *ReceptionVisitorZQphone;
    TField *ReceptionVisitorZQzip;
    TField *ReceptionVisitorZQpersonalcode;
    TField *ReceptionVisitorZQemail;
    TField *ReceptionVisitorZQbirthdate;
    TField *ReceptionVisitorZQbirthcity;
    TField *ReceptionVisitorZQbirthcountry;
    TField *ReceptionVisitorZQcitizenship;
    TField *ReceptionVisitorZQtraveldocumenttype;
    TField *ReceptionVisitorZQtraveldocumentnumber;
    TField *ReceptionVisitorZQtraveldocumentdate;
    TField *ReceptionVisitorZQapprovedstaydate;
    TField *ReceptionVisitorZQrebatepercent;
    TField *ReceptionVisitorZQuserid;
    TDataSource *ReceptionVisitorDS;

    // The module's icon, 16 by 16, at index 0.
    QList<QImage> ImageList;

    // --- handlers
    void ReceptionDocumentZQNewRecord(TDataSet &dataSet);
    void ReceptionDocumentZQreceptiondocumenttypeGetText(TField &sender, QString &text, bool displayText);
    void ReceptionRoomAttributeZQBeforePost(TDataSet &dataSet);
    // Before-delete handler of the documents and the rooms, whoever deletes (the list, a
    // navigator): CommonBeforeDelete, then "Izbrisati …?" naming the row, with No the default;
    // No stops the delete (EAbort) and leaves everything as it was.
    void ReceptionBeforeDelete(TDataSet &dataSet);
    // The question asked before the current document or room is deleted.
    QString DeleteQuestion(const TDataSet &dataSet) const;

    // --- operations
    QString ReceptionChangeSQLCondition(const QString &condition) const;
    void LoadOptions();
    void SaveOptions();
    // Never a number already stored for the type, unless the pattern shows no counter.
    QString GetReceptionDocNum(const QString &type, const QDateTime &date);
    // Another document of the type (any but exceptDocumentId) holds the number.
    bool ReceptionDocNumTaken(const QString &type, const QString &number, qint64 exceptDocumentId);
    // The new document's key; 0 when there is no such document, kRoomNotAvailable when a room
    // of it is taken for the new type (then nothing is copied). The booking engine's copy
    // (CopyDocument) tells more; this keeps the given form.
    qint32 CopyReceptionDocument(qint32 documentId, const TStringArr &overrides);
    static constexpr qint32 kRoomNotAvailable = -1;

    // Runs the documents' statement again (the list's filter or search as it stands) and
    // stands on the document of this key when the list holds it, else where it stood.
    void RefreshDocuments(qint32 documentKey);

    bool TestDocumentNumber(TField &field);
    bool TestRoomNumber(TField &field);

    // The document number pattern; empty until LoadOptions has read it.
    QString DocNumFmt() const { return m_docNumFmt; }

protected:
    void DataModuleCreate(QObject *sender) override;
    void CreateFieldValidations() override;
    void CreateRelations() override;

    // The current row of the documents, as the document check reads it.
    TDocumentValues CurrentDocumentValues() const;

private:
    TZQuery *makeQuery(const char *name, const QStringList &sql);
    QString m_docNumFmt;
};

// The module's single data module, created and freed by this unit's start and stop.
extern TReceptionDM *ReceptionDM;

void ReceptionDMUnit_Initialize();
void ReceptionDMUnit_Finalize();

// The numbering itself, on a connection and a pattern: what GetReceptionDocNum and
// ReceptionDocNumTaken run, for the booking engine and its desks of their own.
QString NextReceptionDocNum(TZConnection &connection, const QString &pattern, const QString &type, const QDateTime &date);
bool ReceptionDocNumTaken(TZConnection &connection, const QString &type, const QString &number, qint64 exceptDocumentId);

// The number pattern setting and its default.
inline constexpr char kReceptionSection[] = "Reception";
inline constexpr char kReceptionDocNumFmtKey[] = "ReceptionDocNumFmt";
inline constexpr char kReceptionDocNumFmtDefault[] = "{g}{g}{g}/yy";
