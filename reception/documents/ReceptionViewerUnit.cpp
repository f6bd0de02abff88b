/*
 * Shows the reception documents in a read-only grid and ties its toolbar, context menu and
 * shortcuts to one set of actions. The grid and the handlers share ReceptionDM's documents query
 * and its current row: adding appends a row and then runs the edit action, which opens the editor
 * on that row. The period filters replace the query's condition and reopen it, along with the note
 * kept for printing. Other windows go through showModalOwned, which settles who frees them. After
 * the day board and the free-room finder the list is reopened on the row it stood on.
 */
#include "documents/ReceptionViewerUnit.h"

#include "Clock.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "PrintNote.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionDayBoardUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "options/ReceptionOptionsUnit.h"
#include "UserRoles.h"
#include "snapin/ReceptionRegistration.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TActionList.h"
#include "ThemeIcons.h"
#include "TZQuery.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

namespace {

// A plain function, so that GetReceptionFormClass can return its address as a form factory. The
// caller decides when the new form is freed.
TCustomDetailForm *NewReceptionDetailForm(QWidget *owner)
{
    return new TReceptionDetailForm(owner);
}

// The list's pictures, by index; the actions and the type icons name them by these numbers.
enum Image {
    // Each value is the position of a picture in NewListImages, which adds them in sequence
    // without looking at these names. A new picture goes at the end of both lists, or everything
    // after it shifts: "edit-find" is the fifteenth entry there, hence imgFreeRooms = 14.
    imgAdd = 0,
    imgEdit = 1,
    imgDelete = 2,
    imgColumns = 3,
    imgRefresh = 4,
    imgAccommodation = 5,
    imgReservation = 6,
    imgToday = 7,
    imgThisWeek = 8,
    imgRooms = 9,
    imgOptions = 10,
    imgVisitors = 11,
    imgSchedule = 12,
    imgDayBoard = 13,
    imgFreeRooms = 14,
};

// Builds the image list in the order of the Image enum. Each entry pairs an icon theme name with a
// drawn glyph or letters that ThemeIcon receives as the fallback.
TImageList *NewListImages(QObject *parent)
{
    struct Picture {
        const char *themeName;
        QIcon fallback;
    };
    // Only the two document type pictures get a colour of their own, green and blue, which tells
    // the rows apart in the icon column.
    const QColor accommodation(0x2e, 0x7d, 0x32);
    const QColor reservation(0x1f, 0x5f, 0xbf);
    const Picture pictures[] = {
        {"list-add", TImageList::MakeGlyph(TGlyph::Plus)},
        {"document-edit", TImageList::MakeLetters(QStringLiteral("U"))},
        {"edit-delete", TImageList::MakeGlyph(TGlyph::Cross)},
        {"view-file-columns", TImageList::MakeGlyph(TGlyph::Columns)},
        {"view-refresh", TImageList::MakeGlyph(TGlyph::Refresh)},
        {"go-home", TImageList::MakeLetters(QStringLiteral("S"), accommodation)},
        {"view-calendar-upcoming-events", TImageList::MakeLetters(QStringLiteral("R"), reservation)},
        {"view-calendar-day", TImageList::MakeLetters(QStringLiteral("D"))},
        {"view-calendar-week", TImageList::MakeLetters(QStringLiteral("N"))},
        {"view-list-details", TImageList::MakeLetters(QStringLiteral("So"))},
        {"configure", TImageList::MakeLetters(QStringLiteral("O"))},
        {"system-users", TImageList::MakeLetters(QStringLiteral("P"))},
        {"view-calendar-timeline", TImageList::MakeLetters(QStringLiteral("Ra"))},
        {"view-calendar-agenda", TImageList::MakeLetters(QStringLiteral("Pd"))},
        {"edit-find", TImageList::MakeLetters(QStringLiteral("SS"))},
    };
    auto *images = new TImageList(parent);
    images->setObjectName(QStringLiteral("ImageList"));
    for (const Picture &p : pictures)
        images->Add(ThemeIcon(QLatin1String(p.themeName), p.fallback));
    return images;
}

// The icon of a stored type code; -1 for none.
int TypeImage(const QString &type)
{
    // Must come before at(0), which may not be called on an empty string.
    if (type.isEmpty())
        return -1;
    // Only the first character decides, and case matters: "A" gives 5, "R" gives 6, and "a" gives
    // -1.
    switch (type.at(0).unicode()) {
    case 'A':
        return imgAccommodation;
    case 'R':
        return imgReservation;
    default:
        return -1;
    }
}

constexpr int kButtonWidth = 56;

} // namespace

// The type is ignored for now: "R", "A" and an empty string all lead to the same editor. Callers
// still pass the row's type, so this is the one place to change if a type needs its own form.
TReceptionFormClass GetReceptionFormClass(const QString &type)
{
    Q_UNUSED(type)
    return &NewReceptionDetailForm;
}

// Sets up the pictures first, then the grid, the actions, the toolbar and the context menu. The
// order matters: actions refer to pictures by index, and the toolbar and menus can only take
// actions that exist.
TReceptionViewerForm::TReceptionViewerForm(QWidget *owner) : TCustomViewerForm(owner)
{
    setObjectName(QStringLiteral("ReceptionViewerForm"));

    // The list's own thirteen pictures replace the base's single one; the column chooser keeps
    // its picture at its own index.
    TImageList *baseImages = ImageList;
    // The new list is created and handed to ActionList before the old one is deleted, so the
    // actions are not left pointing at a freed list.
    ImageList = NewListImages(this);
    ActionList->SetImages(ImageList);
    delete baseImages;
    ColumnsVisibility->SetImageIndex(imgColumns);

    TReceptionDM &dm = *ReceptionDM;
    DBG->SetDataSource(dm.ReceptionDocumentDS);
    // Documents are changed in the editor, where their rooms are checked, never in the list.
    DBG->SetReadOnly(true);
    DBG->SetShowTitles(true);
    DBG->SetShowIndicator(true);
    DBG->SetColumnResize(true);
    // The icon column may be narrower than its icon.
    DBG->horizontalHeader()->setMinimumSectionSize(1);
    // A column without a field: it holds no data and is painted by DBGDrawColumnCell. It has to
    // stay the first column, because that method draws only in column 0.
    DBG->AddColumn(QString(), 30, QStringLiteral(""));
    DBG->AddColumn(QStringLiteral("receptiondocumenttype"), 68);
    DBG->AddColumn(QStringLiteral("number"), 80);
    DBG->AddColumn(QStringLiteral("arrivaldate"));
    DBG->AddColumn(QStringLiteral("visitorname"), 100);
    DBG->AddColumn(QStringLiteral("departuredate"));
    DBG->AddColumn(QStringLiteral("comment"), 120);
    DBG->AddColumn(QStringLiteral("username"), 100);

    // Registers an action and binds it to a member function of this form. Toolbar, menus,
    // shortcuts and direct Execute() calls thus all end in the same handler.
    auto add = [this](const char *name, const QString &caption, const QKeySequence &keys, int image,
                      void (TReceptionViewerForm::*handler)()) {
        TAction &a = ActionList->Add(QLatin1String(name), caption, keys, image);
        a.OnExecute = [this, handler] { (this->*handler)(); };
        return &a;
    };
    CustomAdd = add("CustomAdd", QStringLiteral("Dodaj"), QKeySequence(Qt::CTRL | Qt::Key_Insert), imgAdd,
                    &TReceptionViewerForm::CustomAddExecute);
    ReservationAdd = add("ReservationAdd", QStringLiteral("Rezervacija"), {}, imgReservation,
                         &TReceptionViewerForm::ReservationAddExecute);
    AccommodationAdd = add("AccommodationAdd", QStringLiteral("Smeštaj"), {}, imgAccommodation,
                           &TReceptionViewerForm::AccommodationAddExecute);
    CustomEdit = add("CustomEdit", QStringLiteral("Uredi"), QKeySequence(Qt::CTRL | Qt::Key_Enter), imgEdit,
                     &TReceptionViewerForm::CustomEditExecute);
    // Both Enter keys; the menus show the first, named "Enter" as the key is on the keyboard
    // (Qt calls the main one "Return").
    CustomEdit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    CustomDelete = add("CustomDelete", QStringLiteral("Izbriši"), QKeySequence(Qt::CTRL | Qt::Key_Delete), imgDelete,
                       &TReceptionViewerForm::CustomDeleteExecute);
    TodayAction = add("TodayAction", QStringLiteral("Danas"), QKeySequence(Qt::CTRL | Qt::Key_D), imgToday,
                      &TReceptionViewerForm::TodayActionExecute);
    ThisWeekAction = add("ThisWeekAction", QStringLiteral("Ove nedelje"), QKeySequence(Qt::CTRL | Qt::Key_N),
                         imgThisWeek, &TReceptionViewerForm::ThisWeekActionExecute);
    ScheduleAction = add("ScheduleAction", QStringLiteral("Raspored"), {}, imgSchedule,
                         &TReceptionViewerForm::ScheduleActionExecute);
    RoomAction = add("RoomAction", QStringLiteral("Sobe"), QKeySequence(Qt::CTRL | Qt::Key_Z), imgRooms,
                     &TReceptionViewerForm::RoomActionExecute);
    VisitorAction = add("VisitorAction", QStringLiteral("Posetioci"), {}, imgVisitors,
                        &TReceptionViewerForm::VisitorActionExecute);
    ReceptionOptions = add("ReceptionOptions", QStringLiteral("Opcije"), QKeySequence(Qt::CTRL | Qt::Key_O),
                           imgOptions, &TReceptionViewerForm::ReceptionOptionsExecute);
    // Greys the action out for users below the manager role. ReceptionOptionsExecute asks for the
    // role again when it runs, so this is not the only check.
    ReceptionOptions->OnUpdate = [](TAction &a) { a.setEnabled(CurrentUserMay(GlobalConsole.get(), TUserRole::Manager)); };
    DayBoardAction = add("DayBoardAction", QStringLiteral("Pregled dana"), QKeySequence(Qt::CTRL | Qt::Key_G), imgDayBoard,
                         &TReceptionViewerForm::DayBoardActionExecute);
    FreeRoomsAction = add("FreeRoomsAction", QStringLiteral("Slobodne sobe"), QKeySequence(Qt::CTRL | Qt::Key_F), imgFreeRooms,
                          &TReceptionViewerForm::FreeRoomsActionExecute);

    // The menu that CustomAddExecute pops up. The context menu gets a submenu with the same two
    // actions further down, so both places share their state.
    AddPopupMenu = new QMenu(this);
    AddPopupMenu->setObjectName(QStringLiteral("AddPopupMenu"));
    AddPopupMenu->addAction(ReservationAdd);
    AddPopupMenu->addAction(AccommodationAdd);

    // After the base's own buttons.
    ActionTB->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ActionTB->addAction(CustomAdd);
    ActionTB->addAction(CustomEdit);
    ActionTB->addAction(CustomDelete);
    ActionTB->addSeparator();
    ActionTB->addAction(TodayAction);
    ActionTB->addAction(ThisWeekAction);
    ActionTB->addSeparator();
    ActionTB->addAction(ScheduleAction);
    ActionTB->addSeparator();
    ActionTB->addAction(VisitorAction);
    ActionTB->addAction(RoomAction);
    ActionTB->addSeparator();
    ActionTB->addAction(ReceptionOptions);
    ActionTB->addSeparator();
    ActionTB->addAction(DayBoardAction);
    ActionTB->addAction(FreeRoomsAction);
    // The button exists only once the toolbar has taken the action, so it is looked up here.
    // CustomAddExecute uses it to place its menu.
    AddTB = qobject_cast<QToolButton *>(ActionTB->widgetForAction(CustomAdd));
    AddTB->setObjectName(QStringLiteral("AddTB"));
    // 56 pixels a button, wider only where a caption needs it.
    for (QAction *a : ActionTB->actions())
        if (auto *b = qobject_cast<QToolButton *>(ActionTB->widgetForAction(a)))
            b->setFixedWidth(std::max(kButtonWidth, b->sizeHint().width()));

    // The base put its column chooser in the context menu; the list's items go before it.
    PopupMenu->clear();
    QMenu *addMenu = PopupMenu->addMenu(CustomAdd->icon(), CustomAdd->text());
    addMenu->setObjectName(QStringLiteral("CustomAddMenu"));
    addMenu->addAction(ReservationAdd);
    addMenu->addAction(AccommodationAdd);
    // The submenu's title entry is an action of its own and does not follow CustomAdd by itself.
    // Its enabled state and icon are copied over whenever CustomAdd changes; the caption is set
    // just once, above.
    connect(CustomAdd, &QAction::changed, addMenu->menuAction(), [this, addMenu] {
        addMenu->menuAction()->setEnabled(CustomAdd->isEnabled());
        addMenu->menuAction()->setIcon(CustomAdd->icon());
    });
    PopupMenu->addAction(CustomEdit);
    PopupMenu->addAction(CustomDelete);
    PopupMenu->addSeparator();
    PopupMenu->addAction(TodayAction);
    PopupMenu->addAction(ThisWeekAction);
    PopupMenu->addSeparator();
    PopupMenu->addAction(RoomAction);
    PopupMenu->addSeparator();
    PopupMenu->addAction(ReceptionOptions);
    PopupMenu->addSeparator();
    // The base's column chooser went out with clear(), so it is put back here by hand.
    PopupMenu->addAction(ColumnsVisibility);
    PopupMenu->addSeparator();
    PopupMenu->addAction(DayBoardAction);
    PopupMenu->addAction(FreeRoomsAction);

    // Comes after the last add() call, so the first update already covers each action made above.
    ActionList->WatchDataSource(dm.ReceptionDocumentDS);
    ActionList->UpdateActions();
}

bool TReceptionViewerForm::listOpen() const
{
    return ReceptionDM->ReceptionDocumentZQ->Active();
}

// Begin and end hold at the same time when there is no row to stand on. Callers ask listOpen()
// first, so this is only a question about an open list.
bool TReceptionViewerForm::listEmpty() const
{
    const TZQuery &q = *ReceptionDM->ReceptionDocumentZQ;
    return q.Bof() && q.Eof();
}

// Takes over the form: the caller must not touch it after this returns.
void TReceptionViewerForm::showModalOwned(QDialog *form)
{
    // The forms free themselves when they close, or are freed here: nothing stays behind.
    QPointer<QDialog> guard(form);
    // The destructor runs on a normal return and on an exception alike. If the form has already
    // deleted itself, the QPointer is null and the delete does nothing.
    struct Free {
        QPointer<QDialog> &form;
        ~Free() { delete form.data(); }
    } free{guard};
    ShowModal(form);
}

// Adds nothing itself: it opens the menu with the two document types, and the chosen entry leads
// to ReceptionAdd.
void TReceptionViewerForm::CustomAddExecute()
{
    // Right under the button, also when the shortcut runs it.
    const QPoint at = AddTB && AddTB->isVisible() ? AddTB->mapToGlobal(QPoint(0, AddTB->height())) : QCursor::pos();
    AddPopupMenu->popup(at);
}

void TReceptionViewerForm::ReservationAddExecute()
{
    ReceptionAdd(QStringLiteral("R"));
}

void TReceptionViewerForm::AccommodationAddExecute()
{
    ReceptionAdd(QStringLiteral("A"));
}

// Appends a row to the shared query and opens the editor on it. The list is opened first if need
// be, since a row can't be appended to a closed query.
void TReceptionViewerForm::ReceptionAdd(const QString &type)
{
    TReceptionDM &dm = *ReceptionDM;
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    if (!listOpen())
        documents.Open();
    documents.Append();
    // The type must be set before the editor is asked for, because CustomEditExecute reads it from
    // the current row to choose the form.
    dm.ReceptionDocumentZQreceptiondocumenttype->SetValue(type);
    CustomEdit->Execute();
}

void TReceptionViewerForm::CustomEditExecute()
{
    if (!listOpen())
        return;
    // The current row may be one that ReceptionAdd has just appended and that is not stored yet.
    const QString type = ReceptionDM->ReceptionDocumentZQreceptiondocumenttype->Value().toString();
    const TReceptionFormClass formClass = GetReceptionFormClass(type);
    showModalOwned(formClass(this));
}

void TReceptionViewerForm::DBGDblClick()
{
    // Without a row there is nothing to edit, so a double click in an empty grid does nothing.
    if (listOpen() && !listEmpty())
        CustomEdit->Execute();
}

void TReceptionViewerForm::CustomDeleteExecute()
{
    if (listOpen() && !listEmpty())
        ReceptionDM->ReceptionDocumentZQ->Delete();
}

// Paints the type picture into the icon column and leaves the other columns alone. A row whose
// type has no picture keeps an empty cell.
void TReceptionViewerForm::DBGDrawColumnCell(QPainter &painter, const QRect &rect, int column, TDBGridColumn &gridColumn)
{
    Q_UNUSED(gridColumn)
    if (column != 0)
        return;
    const int image = TypeImage(ReceptionDM->ReceptionDocumentZQreceptiondocumenttype->Value().toString());
    if (image < 0)
        return;
    // Centres the 16-pixel icon: at the initial width of 30 it starts (30 - 16) / 2 = 7 pixels in.
    // In a column narrowed to 10 the offset is -3, so the icon reaches past both edges evenly.
    const int left = rect.left() + (DBG->columnWidth(column) - 16) / 2; // truncated toward zero
    ImageList->Icon(image).paint(&painter, QRect(left, rect.top(), 16, 16), Qt::AlignLeft | Qt::AlignTop, QIcon::Normal);
}

void TReceptionViewerForm::TodayActionExecute()
{
    const QDateTime now = Now(); // once: a click at midnight filters one day
    FilterByPeriod(now, now);
}

// Filters from Monday to Sunday of the current week. On a Wednesday day is 3, so 1 - 3 = -2 leads
// back to Monday, and six days on is Sunday; on a Sunday the step back is 1 - 7 = -6, which stays
// in the week that is ending.
void TReceptionViewerForm::ThisWeekActionExecute()
{
    const QDateTime now = Now();
    const int day = now.date().dayOfWeek(); // 1 Monday .. 7 Sunday
    // Days are added on the date: a day across a clock change is still one day.
    const QDateTime monday(now.date().addDays(1 - day), now.time());
    const QDateTime sunday(monday.date().addDays(6), monday.time());
    FilterByPeriod(monday, sunday);
}

// Shows the documents that arrive or depart within the days from..to, both included. Only the date
// parts count, as the condition sets its own times from 00:00:00 to 23:59:59. A stay that begins
// before the period and ends after it matches neither half and is not listed.
void TReceptionViewerForm::FilterByPeriod(const QDateTime &from, const QDateTime &to)
{
    TReceptionDM &dm = *ReceptionDM;
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    // The statement is about to be replaced, so an open list is closed first; a closed one is
    // simply opened with the new condition.
    if (listOpen())
        documents.Close();
    const QString f = StatementDay(from.date());
    const QString t = StatementDay(to.date());
    const QString condition =
        QStringLiteral("(rd.arrivaldate >= '%1 00:00:00' AND rd.arrivaldate <= '%2 23:59:59') OR "
                       "(rd.departuredate >= '%3 00:00:00' AND rd.departuredate <= '%4 23:59:59')")
            .arg(f, t, f, t);
    documents.SetSQL(dm.ReceptionChangeSQLCondition(condition));
    documents.Open();
    const QString first = from.date().toString(QStringLiteral("dd.MM.yyyy"));
    const QString last = to.date().toString(QStringLiteral("dd.MM.yyyy"));
    // Keeps the note for printing in step with the filter: one date when both ends fall on the
    // same day, as from TodayActionExecute, otherwise first and last.
    SetPrintNote(documents, from.date() == to.date() ? QString::fromUtf8(_PRINT_NOTE_DAY).arg(first)
                                                     : QString::fromUtf8(_PRINT_NOTE_PERIOD).arg(first, last));
}

void TReceptionViewerForm::ScheduleActionExecute()
{
    // No owner has to keep track of the new form, here or in the handlers below: showModalOwned
    // sees to its end.
    showModalOwned(new TReceptionScheduleForm(this));
}

void TReceptionViewerForm::RoomActionExecute()
{
    showModalOwned(new TReceptionRoomForm(this));
}

void TReceptionViewerForm::VisitorActionExecute()
{
    showModalOwned(new TReceptionVisitorForm(this));
}

void TReceptionViewerForm::ReceptionOptionsExecute()
{
    // Asked before the form is created, so a refusal leaves nothing behind to free.
    RequireRole(GlobalConsole.get(), TUserRole::Manager);
    showModalOwned(new TOptionsForm(this));
}

// Reopens the list with the condition it already has, so that changes made in another window show
// up, and puts the cursor and the print note back.
void TReceptionViewerForm::refreshList()
{
    TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
    // A row still being edited or inserted would be disturbed by closing the query, so the refresh
    // is left out unless the list is merely being browsed.
    if (!documents.Active() || documents.State() != TDataSetState::Browse)
        return;
    // An empty list gives an invalid QVariant, which marks further down that there is no row to
    // return to.
    const QVariant kept = documents.IsEmpty() ? QVariant() : ReceptionDM->ReceptionDocumentZQreceptiondocumentid->Value();
    // Key and note are both read before Close(), as they describe the list that is about to go.
    const QString note = PrintNote(&documents);
    documents.Close();
    documents.Open();
    SetPrintNote(documents, note);
    if (kept.isValid())
        documents.Locate(QStringLiteral("receptiondocumentid"), kept);
}

void TReceptionViewerForm::DayBoardActionExecute()
{
    // Set up before the form is shown, so the refresh comes after the form has closed, also when
    // showing it throws. The inner Guard matters because this runs in a destructor, where an
    // escaping exception would end the program.
    const auto refresh = qScopeGuard([this] { Guard([this] { refreshList(); }); });
    showModalOwned(new TReceptionDayBoardForm(this));
}

void TReceptionViewerForm::FreeRoomsActionExecute()
{
    // The finder can store new reservations while it is open, so the list is refreshed afterwards
    // in the same way as for the day board.
    const auto refresh = qScopeGuard([this] { Guard([this] { refreshList(); }); });
    // Created without the picker flag, so the finder frees itself on closing; showModalOwned then
    // finds its pointer cleared.
    showModalOwned(new TReceptionFreeRoomsForm(this));
}
