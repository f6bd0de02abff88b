/*
 * Holds the live queries of the reception module (documents and their rooms, the room and visitor
 * catalogues) and the rules that run as their rows are created, checked and deleted. The
 * constructor only builds queries, typed fields and handlers and opens nothing; the numbering
 * pattern is read later, in DataModuleCreate. The document checks test the current record as a
 * whole, because one value is often judged by another. Document numbers are computed by free
 * functions that work on the connection they are given, and the module's own methods hand them its
 * connection and pattern. A copy goes through the booking engine, and its outcome is turned into a
 * plain return value here.
 */
#include "data/ReceptionDMUnit.h"

#include "Clock.h"
#include "CommonFunctions.h"
#include "CommonStrings.h"
#include "Dialogs.h"
#include "Formatting.h"
#include "MErrors.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionSchema.h"
#include "snapin/ReceptionRegistration.h"
#include "UserRoles.h"
#include "snapin/ReceptionResourceString.h"
#include "SqlText.h"
#include "TField.h"
#include "TDBIniFile.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSqlQuery>

TReceptionDM *ReceptionDM = nullptr;

// Call it once, before anything uses ReceptionDM: until then the global is null. The schema comes
// first because Create starts the module's setup.
void ReceptionDMUnit_Initialize()
{
    RegisterReceptionSchema(); // before any database of the module is opened
    // Made without an owner, so no parent deletes it; ReceptionDMUnit_Finalize has to.
    ReceptionDM = new TReceptionDM(nullptr);
    ReceptionDM->Create();
}

void ReceptionDMUnit_Finalize()
{
    delete ReceptionDM;
    // Set back to null so that a late user, or a second finalize, does not meet a freed module;
    // deleting null does nothing.
    ReceptionDM = nullptr;
}

namespace {

QImage moduleIcon()
{
    // A key on a blue tile: drawn, not loaded, so the module ships no image files.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels; without the fill, the corners outside the rounded
    // tile would show random colours.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x5d, 0x9e));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setBrush(QColor(0xf2, 0xc9, 0x4c));
    // The key's bow, then its shaft, then the tooth below the shaft; the last, blue ellipse paints
    // the hole over the bow, so it has to be drawn after it.
    p.drawEllipse(QRectF(2.5, 4.5, 6, 6));
    p.drawRect(QRectF(7.5, 6.5, 6, 2));
    p.drawRect(QRectF(11.5, 8.5, 2, 2.5));
    p.setBrush(QColor(0x2f, 0x5d, 0x9e));
    p.drawEllipse(QRectF(4.5, 6.5, 2, 2));
    return image;
}

} // namespace

TReceptionDM::TReceptionDM(QObject *owner) : TCustomDM(owner)
{
    // Adds one typed field to a query and returns it for the module's member. An empty label
    // leaves the display label as AddField made it. The labels are UTF-8 literals, so they go
    // through fromUtf8; Latin-1 would garble letters such as š and ž.
    auto field = [](TZQuery *q, const char *name, TFieldKind kind, int size, const char *label, bool required) {
        TField &f = q->AddField(QLatin1String(name), kind, size);
        if (*label)
            f.SetDisplayLabel(QString::fromUtf8(label));
        f.SetRequired(required);
        return &f;
    };
    using K = TFieldKind;

    // The condition on key -1 makes the list start without stored documents until a filter
    // replaces it. RefreshDocuments recognises the unfiltered list by this very condition, so the
    // two must be changed together. The left joins keep a document in the list when its visitor or
    // user row is missing.
    ReceptionDocumentZQ = makeQuery("ReceptionDocumentZQ",
        {"SELECT DISTINCT rd.*,CONCAT(rv.firstname,' ',rv.lastname) AS visitorname,CONCAT(u.firstname,' ',u.lastname) AS username",
         "FROM receptiondocument AS rd",
         "  LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid",
         "  LEFT JOIN user AS u ON u.userid = rd.userid ",
         "WHERE rd.receptiondocumentid = -1"});
    ReceptionDocumentZQreceptiondocumentid = field(ReceptionDocumentZQ, "receptiondocumentid", K::LargeInt, 0, "", false);
    ReceptionDocumentZQnumber = field(ReceptionDocumentZQ, "number", K::String, 30, "Broj", true);
    ReceptionDocumentZQcomment = field(ReceptionDocumentZQ, "comment", K::String, 255, "Komentar", false);
    ReceptionDocumentZQuserid = field(ReceptionDocumentZQ, "userid", K::LargeInt, 0, "Korisnik", true);
    ReceptionDocumentZQreceptiondocumenttype = field(ReceptionDocumentZQ, "receptiondocumenttype", K::String, 1, "Tip", true);
    ReceptionDocumentZQreceptionvisitorid = field(ReceptionDocumentZQ, "receptionvisitorid", K::LargeInt, 0, "Posetilac", true);
    ReceptionDocumentZQarrivaldate = field(ReceptionDocumentZQ, "arrivaldate", K::DateTime, 0, "Datum dolaska", true);
    ReceptionDocumentZQdeparturedate = field(ReceptionDocumentZQ, "departuredate", K::DateTime, 0, "Datum odlaska", true);
    // 101 characters: a first name of 50, the blank and a last name of 50, as the visitor fields
    // below are sized.
    ReceptionDocumentZQvisitorname = field(ReceptionDocumentZQ, "visitorname", K::String, 101, "Posetilac", false);
    ReceptionDocumentZQusername = field(ReceptionDocumentZQ, "username", K::String, 101, "Korisnik", false);

    // A detail query: it needs the key of a document in idreceptiondocument before it is opened.
    // ReceptionRoom is a joined column for display; the stored value is receptionroomid.
    ReceptionDocumentItemZQ = makeQuery("ReceptionDocumentItemZQ",
        {"SELECT rdi.*, CONCAT(rr.number,'') AS ReceptionRoom",
         "FROM receptiondocumentitem AS rdi ",
         "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid ",
         "WHERE rdi.receptiondocumentid = :idreceptiondocument"});
    ReceptionDocumentItemZQreceptiondocumentitemid = field(ReceptionDocumentItemZQ, "receptiondocumentitemid", K::LargeInt, 0, "", false);
    ReceptionDocumentItemZQreceptiondocumentid = field(ReceptionDocumentItemZQ, "receptiondocumentid", K::LargeInt, 0, "", true);
    ReceptionDocumentItemZQreceptionroomid = field(ReceptionDocumentItemZQ, "receptionroomid", K::LargeInt, 0, "Soba", true);
    ReceptionDocumentItemZQReceptionRoom = field(ReceptionDocumentItemZQ, "ReceptionRoom", K::String, 30, "Soba", false);

    ReceptionRoomZQ = makeQuery("ReceptionRoomZQ", {"SELECT * FROM receptionroom"});
    ReceptionRoomZQreceptionroomid = field(ReceptionRoomZQ, "receptionroomid", K::LargeInt, 0, "", false);
    ReceptionRoomZQfloor = field(ReceptionRoomZQ, "floor", K::Integer, 0, "Sprat", true);
    ReceptionRoomZQnumber = field(ReceptionRoomZQ, "number", K::String, 30, "Broj", true);
    ReceptionRoomZQdescription = field(ReceptionRoomZQ, "description", K::String, 255, "Opis", false);
    ReceptionRoomZQdefaultcapacity = field(ReceptionRoomZQ, "defaultcapacity", K::Integer, 0, "Podrazumevani kapacitet", true);
    ReceptionRoomZQmaxcapacity = field(ReceptionRoomZQ, "maxcapacity", K::Integer, 0, "Maksimalni kapacitet", true);
    ReceptionRoomZQroomsnumber = field(ReceptionRoomZQ, "roomsnumber", K::Integer, 0, "Broj prostorija", true);

    ReceptionRoomAttributeZQ = makeQuery("ReceptionRoomAttributeZQ",
        {"SELECT * FROM receptionroomattribute", "WHERE receptionroomid = :idreceptionroom"});
    ReceptionRoomAttributeZQreceptionroomattributeid = field(ReceptionRoomAttributeZQ, "receptionroomattributeid", K::LargeInt, 0, "", false);
    ReceptionRoomAttributeZQreceptionroomid = field(ReceptionRoomAttributeZQ, "receptionroomid", K::LargeInt, 0, "Soba", true);
    ReceptionRoomAttributeZQroomattribute = field(ReceptionRoomAttributeZQ, "roomattribute", K::String, 50, "Atribut", true);
    ReceptionRoomAttributeZQroomattributevalue = field(ReceptionRoomAttributeZQ, "roomattributevalue", K::String, 100, "Vrednost atributa", true);

    ReceptionRoomPriceZQ = makeQuery("ReceptionRoomPriceZQ",
        {"SELECT * FROM receptionroomprice", "WHERE receptionroomid = :idreceptionroom"});
    ReceptionRoomPriceZQreceptionroompriceid = field(ReceptionRoomPriceZQ, "receptionroompriceid", K::LargeInt, 0, "", false);
    ReceptionRoomPriceZQreceptionroomid = field(ReceptionRoomPriceZQ, "receptionroomid", K::LargeInt, 0, "", true);
    ReceptionRoomPriceZQpersonsnumber = field(ReceptionRoomPriceZQ, "personsnumber", K::LargeInt, 0, "Persons number", true);
    ReceptionRoomPriceZQprice = field(ReceptionRoomPriceZQ, "price", K::Float, 0, "Cena", true);
    ReceptionRoomPriceZQprice->SetDisplayFormat(QStringLiteral("0.00"));
    ReceptionRoomPriceZQtaxid = field(ReceptionRoomPriceZQ, "taxid", K::LargeInt, 0, "", true);

    ReceptionVisitorZQ = makeQuery("ReceptionVisitorZQ", {"SELECT * FROM receptionvisitor"});
    ReceptionVisitorZQreceptionvisitorid = field(ReceptionVisitorZQ, "receptionvisitorid", K::LargeInt, 0, "", false);
    ReceptionVisitorZQfirstname = field(ReceptionVisitorZQ, "firstname", K::String, 50, "Ime", true);
    ReceptionVisitorZQlastname = field(ReceptionVisitorZQ, "lastname", K::String, 50, "Prezime", true);
    ReceptionVisitorZQorganizationname = field(ReceptionVisitorZQ, "organizationname", K::String, 100, "Naziv organizacije", false);
    ReceptionVisitorZQaddress = field(ReceptionVisitorZQ, "address", K::String, 200, "Adresa", false);
    ReceptionVisitorZQcity = field(ReceptionVisitorZQ, "city", K::String, 50, "Grad", false);
    ReceptionVisitorZQdescription = field(ReceptionVisitorZQ, "description", K::String, 200, "Opis", false);
    ReceptionVisitorZQfax = field(ReceptionVisitorZQ, "fax", K::String, 100, "Faks", false);
    ReceptionVisitorZQphone = field(ReceptionVisitorZQ, "phone", K::String, 100, "Telefon", false);
    ReceptionVisitorZQzip = field(ReceptionVisitorZQ, "zip", K::String, 20, "Poštanski br.", false);
    ReceptionVisitorZQpersonalcode = field(ReceptionVisitorZQ, "personalcode", K::String, 30, "Lični broj", false);
    ReceptionVisitorZQemail = field(ReceptionVisitorZQ, "email", K::String, 100, "Email", false);
    ReceptionVisitorZQbirthdate = field(ReceptionVisitorZQ, "birthdate", K::Date, 0, "Datum rođenja", false);
    ReceptionVisitorZQbirthcity = field(ReceptionVisitorZQ, "birthcity", K::String, 50, "Mesto rođenja", false);
    ReceptionVisitorZQbirthcountry = field(ReceptionVisitorZQ, "birthcountry", K::String, 50, "Zemlja rođenja", false);
    ReceptionVisitorZQcitizenship = field(ReceptionVisitorZQ, "citizenship", K::String, 50, "Državljanstvo", false);
    ReceptionVisitorZQtraveldocumenttype = field(ReceptionVisitorZQ, "traveldocumenttype", K::String, 30, "Vrsta putne isprave", false);
    ReceptionVisitorZQtraveldocumentnumber = field(ReceptionVisitorZQ, "traveldocumentnumber", K::String, 30, "Broj putne isprave", false);
    ReceptionVisitorZQtraveldocumentdate = field(ReceptionVisitorZQ, "traveldocumentdate", K::Date, 0, "Datum važenja putne isprave", false);
    ReceptionVisitorZQapprovedstaydate = field(ReceptionVisitorZQ, "approvedstaydate", K::Date, 0, "Datum odobrenog boravka", false);
    ReceptionVisitorZQrebatepercent = field(ReceptionVisitorZQ, "rebatepercent", K::Float, 0, "Rabat (%)", true);
    ReceptionVisitorZQuserid = field(ReceptionVisitorZQ, "userid", K::LargeInt, 0, "", false);

    // Each data source is owned by the module and tied to one query, so the queries have to exist
    // by now.
    ReceptionDocumentDS = new TDataSource(this, ReceptionDocumentZQ);
    ReceptionDocumentItemDS = new TDataSource(this, ReceptionDocumentItemZQ);
    ReceptionRoomDS = new TDataSource(this, ReceptionRoomZQ);
    ReceptionRoomAttributeDS = new TDataSource(this, ReceptionRoomAttributeZQ);
    ReceptionRoomPriceDS = new TDataSource(this, ReceptionRoomPriceZQ);
    ReceptionVisitorDS = new TDataSource(this, ReceptionVisitorZQ);
    ReceptionDocumentDS->setObjectName(QStringLiteral("ReceptionDocumentDS"));
    ReceptionDocumentItemDS->setObjectName(QStringLiteral("ReceptionDocumentItemDS"));
    ReceptionRoomDS->setObjectName(QStringLiteral("ReceptionRoomDS"));
    ReceptionRoomAttributeDS->setObjectName(QStringLiteral("ReceptionRoomAttributeDS"));
    ReceptionRoomPriceDS->setObjectName(QStringLiteral("ReceptionRoomPriceDS"));
    ReceptionVisitorDS->setObjectName(QStringLiteral("ReceptionVisitorDS"));

    ImageList << moduleIcon();

    // handlers
    auto commonBeforePost = [this](TDataSet &ds) { CommonBeforePost(ds); };
    ReceptionDocumentZQ->BeforePost = commonBeforePost;
    // Deleting a document asks the clerk but checks no role in this handler, unlike the catalogues
    // below.
    ReceptionDocumentZQ->BeforeDelete = [this](TDataSet &ds) { ReceptionBeforeDelete(ds); };
    ReceptionDocumentZQ->OnNewRecord = [this](TDataSet &ds) { ReceptionDocumentZQNewRecord(ds); };
    // Only the text shown is replaced by a caption; the field keeps its one-letter code, which the
    // numbering and the delete question compare.
    ReceptionDocumentZQreceptiondocumenttype->SetOnGetText(
        [this](TField &f, QString &text, bool display) { ReceptionDocumentZQreceptiondocumenttypeGetText(f, text, display); });
    ReceptionRoomZQ->BeforePost = commonBeforePost;
    // The catalogues' deletes are a manager's; the forms disable them for the others.
    auto catalogueBeforeDelete = [this](TDataSet &ds) {
        RequireRole(GlobalConsole.get(), TUserRole::Manager);
        CommonBeforeDelete(ds);
    };
    // Rooms need the role and the question. The role is checked first, so a user who may not
    // delete is never asked to confirm.
    ReceptionRoomZQ->BeforeDelete = [this](TDataSet &ds) {
        RequireRole(GlobalConsole.get(), TUserRole::Manager);
        ReceptionBeforeDelete(ds);
    };
    ReceptionRoomAttributeZQ->BeforeDelete = catalogueBeforeDelete;
    ReceptionRoomPriceZQ->BeforeDelete = catalogueBeforeDelete;
    ReceptionVisitorZQ->BeforeDelete = catalogueBeforeDelete;
    ReceptionRoomAttributeZQ->BeforePost = [this](TDataSet &ds) { ReceptionRoomAttributeZQBeforePost(ds); };
}

TReceptionDM::~TReceptionDM() = default;

// Every query is a child of the module and is deleted with it, which is why the destructor has
// nothing of its own to do. RequestLive is set before the SQL, for all queries alike, as their
// rows are edited through them.
TZQuery *TReceptionDM::makeQuery(const char *name, const QStringList &sql)
{
    auto *q = new TZQuery(this);
    q->setObjectName(QLatin1String(name));
    q->SetRequestLive(true);
    q->SetSQL(sql);
    return q;
}

// The order matters: the base class sets up first, then the validator is built on
// m_fieldValidations, which CreateFieldValidations fills, and the options are read last.
void TReceptionDM::DataModuleCreate(QObject *sender)
{
    TCustomDM::DataModuleCreate(sender);
    m_validator = std::make_unique<TValidator>(m_fieldValidations);
    LoadOptions();
}

void TReceptionDM::CreateFieldValidations()
{
    const QString required = QString::fromUtf8(_CMN_FIELD_REQUIRED_ERR);
    const QString invalid = QString::fromUtf8(_CMN_FIELD_INVALIDE_ERR);
    // Cleared first, so that a second call rebuilds the list instead of doubling it. The six
    // places are the five document checks and the room number.
    m_fieldValidations.clear();
    m_fieldValidations.reserve(6);
    auto add = [&](TField *field, TFieldTest test) {
        m_fieldValidations.push_back(FieldValidation(*field, true, std::move(test), required, invalid));
    };
    // The document check the copy runs too, in its order.
    for (TDocumentCheck check : kDocumentChecks) {
        // The last branch stands for the visitor. A check added to kDocumentChecks needs a branch
        // of its own here, or its rule would be tied to the visitor field.
        TField *field = check == TDocumentCheck::Number      ? ReceptionDocumentZQnumber
                        : check == TDocumentCheck::Arrival   ? ReceptionDocumentZQarrivaldate
                        : check == TDocumentCheck::Departure ? ReceptionDocumentZQdeparturedate
                        : check == TDocumentCheck::Type      ? ReceptionDocumentZQreceptiondocumenttype
                                                             : ReceptionDocumentZQreceptionvisitorid;
        // The check is captured by value, since the loop variable is gone when the test runs. The
        // values are read afresh at each test, so the departure is compared with the arrival as it
        // stands then, and the number is tested for the type now chosen.
        add(field, [this, check](TField &) { return DocumentValueValid(check, CurrentDocumentValues(), connection()); });
    }
    add(ReceptionRoomZQnumber, [this](TField &f) { return TestRoomNumber(f); });
}

// Takes the current row of ReceptionDocumentZQ, edits not yet posted included. The Has flags come
// from IsNull, because a missing date or visitor can't be told from the converted value alone.
TDocumentValues TReceptionDM::CurrentDocumentValues() const
{
    TDocumentValues v;
    v.Key = ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    v.Type = ReceptionDocumentZQreceptiondocumenttype->AsString();
    v.Number = ReceptionDocumentZQnumber->AsString();
    v.Arrival = ReceptionDocumentZQarrivaldate->AsDateTime();
    v.Departure = ReceptionDocumentZQdeparturedate->AsDateTime();
    v.Visitor = ReceptionDocumentZQreceptionvisitorid->AsLargeInt();
    v.HasArrival = !ReceptionDocumentZQarrivaldate->IsNull();
    v.HasDeparture = !ReceptionDocumentZQdeparturedate->IsNull();
    v.HasVisitor = !ReceptionDocumentZQreceptionvisitorid->IsNull();
    return v;
}

void TReceptionDM::CreateRelations() {}

// The field passed in is ignored: a number is judged together with its type and key, so the whole
// record is read. DocumentValueValid expects a given value, hence the test for a missing one in
// front of it.
bool TReceptionDM::TestDocumentNumber(TField &)
{
    const TDocumentValues values = CurrentDocumentValues();
    return DocumentValueGiven(TDocumentCheck::Number, values) && DocumentValueValid(TDocumentCheck::Number, values, connection());
}

bool TReceptionDM::TestRoomNumber(TField &field)
{
    // An empty number fails here, before the uniqueness test is run.
    if (!TestZeroLength(field))
        return false;
    return TestUnique(field, QStringLiteral("receptionroom"), QStringLiteral("number"), QStringLiteral("receptionroomid"), {}, 0);
}

void TReceptionDM::ReceptionDocumentZQNewRecord(TDataSet &)
{
    // Arrival and departure both start at the present moment; the clerk moves them. Arrival is
    // read from the clock first, so in the normal course the departure is not before it, which the
    // document check demands.
    ReceptionDocumentZQarrivaldate->SetValue(Now());
    ReceptionDocumentZQdeparturedate->SetValue(Now());
    const std::shared_ptr<ISecurityModule> security = GlobalConsole ? FindModule<ISecurityModule>(*GlobalConsole) : nullptr;
    // A document must carry its user, and only the security module knows who that is, so without
    // the module the new record fails instead of starting without one.
    if (!security)
        throw EMError(QString::fromUtf8(_CMN_NO_MODULE).arg(QString::fromUtf8(_CMN_MOD_SECURITY_NAME)));
    TUserDesc user;
    if (security->GetCurrentUser(user, 0)) {
        ReceptionDocumentZQuserid->SetValue(user.UserID);
        // The name is a joined column, which the database fills only when the row is read again;
        // it is set here so the new row shows its user at once. Without a current user both fields
        // stay empty, and userid is required.
        ReceptionDocumentZQusername->SetValue(user.FirstName + QLatin1Char(' ') + user.LastName);
    }
}

void TReceptionDM::ReceptionDocumentZQreceptiondocumenttypeGetText(TField &sender, QString &text, bool)
{
    text = GetReceptionCaption(sender.AsString());
}

// The attribute takes the key of the room that is current in ReceptionRoomZQ, whatever it held
// before. The room query must therefore stand on the owning room when an attribute is posted.
void TReceptionDM::ReceptionRoomAttributeZQBeforePost(TDataSet &)
{
    ReceptionRoomAttributeZQreceptionroomid->SetValue(ReceptionRoomZQreceptionroomid->AsInteger());
}

// The common check runs first, so when it throws no question appears. Any answer but Yes, closing
// the dialog included, throws EAbort, and the row is not deleted.
void TReceptionDM::ReceptionBeforeDelete(TDataSet &dataSet)
{
    CommonBeforeDelete(dataSet);
    if (MessageDlg(DeleteQuestion(dataSet), mtConfirmation, mbYes | mbNo, 0, mbNo) != mrYes)
        throw EAbort();
}

QString TReceptionDM::DeleteQuestion(const TDataSet &dataSet) const
{
    QString question;
    // The dataset is told by its address. Anything that is not the room query is worded as a
    // document, so a third query using ReceptionBeforeDelete would need a branch here.
    if (&dataSet == ReceptionRoomZQ) {
        question = QString::fromUtf8(_ROOM_DELETE).arg(ReceptionRoomZQnumber->AsString());
    } else {
        const QString type = ReceptionDocumentZQreceptiondocumenttype->AsString();
        const char *text = type == QLatin1String("R") ? _RECEPTION_DELETE_RESERVATION
            : type == QLatin1String("A")              ? _RECEPTION_DELETE_ACCOMMODATION
                                                      : _RECEPTION_DELETE_DOCUMENT;
        question = QString::fromUtf8(text).arg(ReceptionDocumentZQnumber->AsString());
    }
    return question.replace(QStringLiteral(" ?"), QStringLiteral("?")); // a row without a number
}

// Only builds the statement from the query's present SQL; nothing changes until a caller hands the
// result to SetSQL.
QString TReceptionDM::ReceptionChangeSQLCondition(const QString &condition) const
{
    return ChangeSQLCondition(ReceptionDocumentZQ->SQL(), condition);
}

void TReceptionDM::LoadOptions()
{
    // Without a connection the pattern stays as it was; GetReceptionDocNum returns an empty number
    // in that case too.
    if (!ZConnection())
        return;
    TDBIniFile ini(*ZConnection());
    m_docNumFmt = ini.ReadString(QLatin1String(kReceptionSection), QLatin1String(kReceptionDocNumFmtKey),
                                 QLatin1String(kReceptionDocNumFmtDefault));
}

void TReceptionDM::SaveOptions()
{
    // The pattern is read only; the options page has nothing to store.
}

namespace {

// Puts the counter and then the date into a pattern prepared by NextReceptionDocNum. Dots stay
// masked while FormatFloat runs, which would read one as the decimal point; slashes stay masked
// through FormatDateTime too, which treats them as the date separator. With counter 7 and a date
// in 2024, "0{x}yyyy" becomes "7{x}yyyy", then "7{x}2024", then "7/2024".
QString formatDocNum(const QString &pattern, int counter, const QDateTime &date)
{
    QString w = FormatFloat(pattern, counter);
    w.replace(QLatin1String("{z}"), QLatin1String("."));
    QString result = FormatDateTime(w, date);
    result.replace(QLatin1String("{x}"), QLatin1String("/"));
    return result;
}

} // namespace

// Proposes the next free number of a type in the period that holds the date. The period is the
// year for {g}, the month for {m} and the day for {d}; the first of them found, in that order,
// decides. A pattern with none has no counter and gives an empty string. Nothing is reserved: two
// desks can be offered the same number until one stores it under the numbering lock.
QString NextReceptionDocNum(TZConnection &connection, const QString &pattern, const QString &type, const QDateTime &date)
{
    QString token;
    for (const char *t : {"{g}", "{m}", "{d}"})
        if (pattern.contains(QLatin1String(t))) {
            token = QLatin1String(t);
            break;
        }
    if (token.isEmpty())
        return {};

    // Masks the separators for formatDocNum and turns the token into the digit placeholder:
    // "{g}/yyyy" becomes "0{x}yyyy".
    QString w = pattern;
    w.replace(QLatin1String("/"), QLatin1String("{x}"));
    w.replace(QLatin1String("."), QLatin1String("{z}"));
    w.replace(token, QLatin1String("0"));

    if (!date.isValid())
        throw EValidationError(QCoreApplication::translate("TReceptionDM", "Broj dokumenta ne može da se odredi bez ispravnog datuma dolaska."));
    const QDate day = date.date();
    // The period runs from start up to but not including end, so an arrival at midnight of the end
    // day counts in the next period. For {m} and 15 December 2024 it is 1 December 2024 to 1
    // January 2025; addMonths carries the year.
    QDate start, end;
    if (token == QLatin1String("{g}")) {
        start = QDate(day.year(), 1, 1);
        end = QDate(day.year() + 1, 1, 1);
    } else if (token == QLatin1String("{m}")) {
        start = QDate(day.year(), day.month(), 1);
        end = start.addMonths(1);
    } else {
        start = day;
        end = day.addDays(1);
    }

    TZQuery count;
    count.SetConnection(&connection);
    // The values are written into the text, so a quote in the type is doubled to keep it inside
    // its literal. StatementDay throws for a year outside 1 to 9999, so such a date gets no
    // number.
    count.SetSQL(SqlText::format(
        QStringLiteral("SELECT COUNT(receptiondocumentid) AS receptiondocumentnumber FROM receptiondocument WHERE "
                       "receptiondocumenttype = '%s' AND arrivaldate >= '%s' AND arrivaldate < '%s'"),
        {QString(type).replace(QLatin1Char('\''), QLatin1String("''")), StatementDay(start),
         // the year after 9999 has no date: the last instant of 9999 bounds its count
         end.year() <= 9999 ? StatementDay(end) : QStringLiteral("9999-12-31 23:59:59.999")}));
    count.Open();
    int n = count.FieldByName(QStringLiteral("receptiondocumentnumber")).AsInteger() + 1;
    count.Close();

    // Count plus one repeats a stored number once a document of the period was deleted: the
    // next counter that is free is proposed instead.
    QString result = formatDocNum(w, n, date);
    // With 1, 2 and 3 stored and 2 deleted, the count is 2 and the first proposal is 3; it is
    // taken, so 4 is returned. The 0 excludes no stored document from the test.
    for (;;) {
        if (!ReceptionDocNumTaken(connection, type, result, 0))
            return result;
        const QString next = formatDocNum(w, ++n, date);
        // Without this test a pattern that hides its counter would produce the same taken number
        // forever.
        if (next == result)
            return result; // the pattern does not show the counter: nothing else to offer
        result = next;
    }
}

// Looks at every document of the type, not just those of one period, so a pattern that omits the
// year runs into the numbers of earlier years. The excepted key keeps a stored document from
// colliding with its own number; pass 0 for a new one.
bool ReceptionDocNumTaken(TZConnection &connection, const QString &type, const QString &number, qint64 exceptDocumentId)
{
    return connection
               .scalar(QStringLiteral("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = ? AND number = ? "
                                       "AND receptiondocumentid <> ?"),
                        {type, number, exceptDocumentId})
               .toLongLong()
           > 0;
}

QString TReceptionDM::GetReceptionDocNum(const QString &type, const QDateTime &date)
{
    if (!ZConnection())
        return {}; // nor were the options read: no pattern
    return NextReceptionDocNum(connection(), m_docNumFmt, type, date);
}

bool TReceptionDM::ReceptionDocNumTaken(const QString &type, const QString &number, qint64 exceptDocumentId)
{
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // connection.
    return ::ReceptionDocNumTaken(connection(), type, number, exceptDocumentId);
}

// Rereads the list after a document was stored elsewhere and puts the cursor on it. A closed list
// is left closed, and one being edited is left alone, since closing it would lose the edit.
void TReceptionDM::RefreshDocuments(qint32 documentKey)
{
    TZQuery &documents = *ReceptionDocumentZQ;
    if (!documents.Active() || documents.Editing())
        return;
    // Read before the list is closed; afterwards there is no current row to take it from.
    const qint64 current = ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    // A list with no filter yet shows what was added to it here: those rows and the new one.
    if (documents.SQL() == ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = -1"))) {
        // With rows 12 and 15 in the list and 20 just stored, the condition becomes
        // rd.receptiondocumentid IN (20,12,15). The keys must be collected before Close drops the
        // rows.
        QStringList keys{QString::number(documentKey)};
        const int keyField = ReceptionDocumentZQreceptiondocumentid->Index();
        for (int i = 0; i < documents.RecordCount(); ++i)
            keys << QString::number(documents.rowValue(i, keyField).toLongLong());
        documents.Close();
        documents.SetSQL(ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid IN (%1)").arg(keys.join(QLatin1Char(',')))));
    } else {
        documents.Close();
    }
    documents.Open();
    // A filtered list keeps its filter, so the document may not be in it; the cursor then goes
    // back to the row that was current before.
    if (!documents.Locate(QStringLiteral("receptiondocumentid"), qint64(documentKey)))
        documents.Locate(QStringLiteral("receptiondocumentid"), current);
}

// Returns the new document's key, kRoomNotAvailable when a room is taken, or 0 when there is no
// such document, so a caller must test for both before using the result as a key. A busy desk is
// thrown as EBookingBusy with the clerk's message. The list is not refreshed here.
qint32 TReceptionDM::CopyReceptionDocument(qint32 documentId, const TStringArr &overrides)
{
    const TBookingOutcome outcome = CopyDocument(*this, documentId, overrides);
    switch (outcome.Kind) {
    case TBookingOutcome::TKind::Stored:
        return outcome.DocumentKey;
    case TBookingOutcome::TKind::RoomTaken:
        return kRoomNotAvailable;
    case TBookingOutcome::TKind::Busy:
        throw EBookingBusy(outcome.Message());
    case TBookingOutcome::TKind::NotFound:
        break;
    }
    return 0;
}
