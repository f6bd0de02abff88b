/*
 * Holds the fixed Serbian wording of menus, forms, printing, options and console messages as UTF-8
 * byte arrays, so a text is changed here and not where it is shown. Code passes a constant through
 * txt to get a QString, then fills %1 and %2 with arg; a plain C stream can print the bytes as
 * they are. In captions of menus, buttons and labels an & marks the next letter as the access key.
 * The semicolons in _HOST_USER_COLUMNS are separators, split by the users form.
 */
#pragma once
// The host application's own texts. UTF-8; txt(text) reads them.

#include <QString>

// Decodes as UTF-8 whatever the system's locale is, so letters such as č and š survive. Each call
// builds a new QString, which the caller may go on to fill with arg.
inline QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

// As inline constexpr arrays the texts can be defined in a header that several sources include,
// and they need no construction at start, so they can be used before QApplication exists.
inline constexpr char _HOST_APP_NAME[] = "Morvane";
inline constexpr char _HOST_FILE_MENU[] = "&Datoteka";
// The & stands before t, so the access key is T and not the accented Š. The captions from here to
// _HOST_RESTORE, with _HOST_USERS, _HOST_CHANGE_PASSWORD and _HOST_MOVE, use different letters: T,
// O, I, K, V, R, L and M. A new caption beside them needs a free one.
inline constexpr char _HOST_PRINT[] = "Š&tampaj...";
inline constexpr char _HOST_OPTIONS[] = "&Opcije...";
inline constexpr char _HOST_EXIT[] = "&Izlaz";
inline constexpr char _HOST_BACKUP[] = "Rezervna &kopija...";
inline constexpr char _HOST_RESTORE[] = "&Vrati iz kopije...";
inline constexpr char _HOST_STATUS_USER[] = "Korisnik: %1";
inline constexpr char _HOST_STATUS_DATABASE[] = "Baza: %1";
inline constexpr char _HOST_NO_PACKAGES[] = "Nijedan modul nije učitan iz fascikle \"%1\".";
// %1 is the package and %2 the reason. Pass both in one arg(a, b) call: with chained calls a %2
// inside the first value would be replaced too.
inline constexpr char _HOST_PACKAGE_FAILED[] = "Paket \"%1\" nije učitan: %2";
// This text and the next three are reasons without a capital or a full stop, worded to follow a
// colon as in _HOST_PACKAGE_FAILED. Two of them have a %1 of their own, to be filled before the
// reason is put into another text.
inline constexpr char _HOST_PACKAGE_NO_ENTRY[] = "nema ulaz \"%1\"";
inline constexpr char _HOST_PACKAGE_NO_SNAPIN[] = "ne daje modul";
inline constexpr char _HOST_PACKAGE_NOT_MORVANE[] = "nije Morvane paket";
inline constexpr char _HOST_PACKAGE_WRITABLE[] = "\"%1\" može da menja svaki korisnik računara";

inline constexpr char _HOST_LOGIN_TITLE[] = "Prijava";
inline constexpr char _HOST_LOGIN_USER[] = "&Korisničko ime:";
inline constexpr char _HOST_LOGIN_PASSWORD[] = "&Lozinka:";
// B is the access key because L belongs to _HOST_LOGIN_PASSWORD, and the login form can show both
// fields.
inline constexpr char _HOST_LOGIN_DB_PASSWORD[] = "Lozinka &baze:";
inline constexpr char _HOST_LOGIN_BUTTON[] = "&Prijavi se";
// One text covers an unknown name and a wrong password, so the answer does not tell which of the
// two was wrong.
inline constexpr char _HOST_LOGIN_WRONG[] = "Pogrešno korisničko ime ili lozinka.";
// The text counts in seconds while RetryDelayMs gives milliseconds: a delay of 4000 has to be
// shown as 4.
inline constexpr char _HOST_LOGIN_WAIT[] = "Sledeći pokušaj za %1 s.";
inline constexpr char _HOST_FIRST_USER_TITLE[] = "Prvi korisnik";
inline constexpr char _HOST_FIRST_USER_NOTE[] = "Baza je nova. Unesite prvog korisnika programa.";
inline constexpr char _HOST_FIRST_NAME[] = "&Ime:";
// R is used because P is taken by _HOST_PASSWORD_AGAIN; the form for a new user has both rows.
inline constexpr char _HOST_LAST_NAME[] = "P&rezime:";
inline constexpr char _HOST_PASSWORD_AGAIN[] = "&Ponovite lozinku:";
inline constexpr char _HOST_USER_REQUIRED[] = "Unesite korisničko ime.";
inline constexpr char _HOST_PASSWORD_REQUIRED[] = "Unesite lozinku.";
inline constexpr char _HOST_PASSWORD_MISMATCH[] = "Lozinke se ne poklapaju.";
inline constexpr char _HOST_HASH_FAILED[] = "Lozinka ne može da se zaštiti: nema dovoljno memorije.";
// The limit is a placeholder, so the wording stays right if kMinPasswordLength changes; with 8 it
// reads "najmanje 8 znakova".
inline constexpr char _HOST_PASSWORD_SHORT[] = "Lozinka mora imati najmanje %1 znakova.";
inline constexpr char _HOST_LOGIN_DISABLED[] = "Korisnik \"%1\" je onemogućen; obratite se administratoru.";
inline constexpr char _HOST_USER_EXISTS[] = "Korisnik \"%1\" već postoji.";
inline constexpr char _HOST_USER_MISSING[] = "Korisnik ne postoji.";
inline constexpr char _HOST_LAST_ADMINISTRATOR[] =
    "Ovo je poslednji omogućeni administrator: ne može se onemogućiti niti dobiti drugu ulogu.";
inline constexpr char _HOST_OLD_PASSWORD_WRONG[] = "Stara lozinka nije tačna.";
inline constexpr char _HOST_PASSWORD_CHANGED[] = "Lozinka je promenjena.";
inline constexpr char _HOST_USERS[] = "Ko&risnici...";
inline constexpr char _HOST_CHANGE_PASSWORD[] = "Promeni &lozinku...";
inline constexpr char _HOST_USERS_TITLE[] = "Korisnici";
inline constexpr char _HOST_USER_TITLE[] = "Korisnik";
inline constexpr char _HOST_USER_ADD[] = "&Dodaj...";
inline constexpr char _HOST_USER_EDIT[] = "&Izmeni...";
inline constexpr char _HOST_USER_RESET[] = "&Nova lozinka...";
// Disable and enable are two captions of one button, so their access keys, O and M, must both stay
// clear of D, I, N and Z on the buttons beside it.
inline constexpr char _HOST_USER_DISABLE[] = "&Onemogući";
inline constexpr char _HOST_USER_ENABLE[] = "O&mogući";
inline constexpr char _HOST_USER_ROLE[] = "&Uloga:";
// The order of these five titles must match the order in which THostUsersForm::Refresh fills the
// cells. The number of titles also sets the number of columns, so a title added alone gives an
// empty column.
inline constexpr char _HOST_USER_COLUMNS[] = "Korisničko ime;Ime;Prezime;Uloga;Stanje";
inline constexpr char _HOST_USER_ACTIVE[] = "omogućen";
inline constexpr char _HOST_USER_INACTIVE[] = "onemogućen";
inline constexpr char _HOST_PASSWORD_TITLE[] = "Promena lozinke";
inline constexpr char _HOST_RESET_TITLE[] = "Nova lozinka za \"%1\"";
inline constexpr char _HOST_OLD_PASSWORD[] = "&Stara lozinka:";
inline constexpr char _HOST_NEW_PASSWORD[] = "&Nova lozinka:";
inline constexpr char _HOST_SCRIPTED_LOGIN_FAILED[] = "Prijava iz okruženja (MORVANE_USER) nije uspela.";

inline constexpr char _HOST_PRINT_NO_GRID[] = "Nema tabele za štampu.";
inline constexpr char _HOST_PRINT_TITLE[] = "&Naslov:";
inline constexpr char _HOST_PRINT_FILE[] = "&Datoteka:";
// R leaves P free for _HOST_PRINT_PDF.
inline constexpr char _HOST_PRINT_PREVIEW[] = "P&regled...";
inline constexpr char _HOST_PRINT_PRINT[] = "Š&tampaj...";
inline constexpr char _HOST_PRINT_PDF[] = "Izvoz u &PDF";
inline constexpr char _HOST_PRINT_CSV[] = "Izvoz u &CSV";
inline constexpr char _HOST_CLOSE[] = "&Zatvori";
inline constexpr char _HOST_PRINT_SAVED[] = "Sačuvano u \"%1\".";
inline constexpr char _HOST_PRINT_WRITE_FAILED[] = "Datoteka \"%1\" ne može da se upiše: %2";
inline constexpr char _HOST_PRINT_NO_FILE[] = "Izaberite datoteku.";
inline constexpr char _HOST_PRINT_ROWS[] = "Redova: %1";
inline constexpr char _HOST_PRINT_PRINTED[] = "Štampano %1, %2";
inline constexpr char _HOST_PRINT_PRINTED_AT[] = "Štampano %1";
// With arg(3).arg(12) this reads "Strana 3 od 12": the lowest placeholder is filled first.
inline constexpr char _HOST_PRINT_PAGE[] = "Strana %1 od %2";

inline constexpr char _HOST_OPTIONS_DATABASE_TAB[] = "Baza podataka";
inline constexpr char _HOST_OPTIONS_URL[] = "&Adresa baze:";
// The adjacent literals join into one string with nothing between them, so each piece but the last
// must end with its own space.
inline constexpr char _HOST_OPTIONS_URL_NOTE[] =
    "Prazno: ugrađena SQLite baza u fascikli podataka. MariaDB: mysql://korisnik@server:port/baza "
    "(lozinka iz MORVANE_DB_PASSWORD ili pri prijavi). Za mrežu hotela izaberite šifrovanu vezu "
    "verify-full i sertifikat izdavača servera. Promena važi od sledećeg pokretanja.";
inline constexpr char _HOST_OPTIONS_TIMEOUT[] = "&Čekanje na server (s):";
inline constexpr char _HOST_OPTIONS_TIMEOUT_NOTE[] =
    "Koliko dugo jedna naredba čeka odgovor MariaDB servera pre nego što se posao prekine i prijavi "
    "(MORVANE_DB_TIMEOUT, ako je zadata, ima prednost). Promena važi od sledećeg pokretanja.";
inline constexpr char _HOST_OPTIONS_TLS[] = "Šifrovana &veza (TLS):";
// The four choices run from no encryption to the strictest check: required only encrypts,
// verify-ca also checks who issued the certificate, and verify-full checks the server's name as
// well.
inline constexpr char _HOST_OPTIONS_TLS_OFF[] = "Bez šifrovanja";
inline constexpr char _HOST_OPTIONS_TLS_REQUIRED[] = "Šifrovano (required)";
inline constexpr char _HOST_OPTIONS_TLS_VERIFY_CA[] = "Šifrovano, proverava izdavača sertifikata (verify-ca)";
inline constexpr char _HOST_OPTIONS_TLS_VERIFY_FULL[] = "Šifrovano, proverava izdavača i ime servera (verify-full)";
inline constexpr char _HOST_OPTIONS_TLS_CA[] = "Sertifikat &izdavača (CA):";
inline constexpr char _HOST_OPTIONS_TLS_CERT[] = "Sertifikat &radne stanice:";
inline constexpr char _HOST_OPTIONS_TLS_KEY[] = "&Ključ radne stanice:";
inline constexpr char _HOST_OPTIONS_TLS_NOT_SERVER[] = "Šifrovana veza (TLS) zadaje se samo za MariaDB bazu (adresa mysql://…).";
inline constexpr char _HOST_OPTIONS_DATA_FOLDER[] = "Fascikla podataka: %1";
inline constexpr char _HOST_OPTIONS_BAD_URL[] = "Adresa baze mora početi sa \"sqlite://\" ili \"mysql://\".";
inline constexpr char _HOST_OPTIONS_PASSWORD_IN_URL[] = "Lozinka ne sme biti u adresi baze; zadaje se pri prijavi ili u MORVANE_DB_PASSWORD.";
inline constexpr char _HOST_OPTIONS_SAVE_FAILED[] = "Podešavanja ne mogu da se sačuvaju u \"%1\".";

// main prints this one to stderr without txt, since it is needed before there is a QApplication.
inline constexpr char _HOST_NO_DISPLAY[] = "Nema ekrana: pokrenite program u grafičkoj sesiji (DISPLAY ili WAYLAND_DISPLAY).";

inline constexpr char _HOST_MOVE[] = "Pre&mesti na server…";
inline constexpr char _HOST_MOVE_TITLE[] = "Premeštanje baze na server";
inline constexpr char _HOST_MOVE_NOTE[] =
    "Sve iz ove datoteke prelazi u praznu MariaDB bazu na serveru, pa ova recepcija, i svaka sledeća, radi sa serverom. "
    "Datoteka ostaje kakva je bila, samo za čitanje.";
inline constexpr char _HOST_MOVE_URL[] = "&Adresa baze na serveru:";
inline constexpr char _HOST_MOVE_PASSWORD[] = "Lozinka &baze:";
inline constexpr char _HOST_MOVE_START[] = "&Premesti";
inline constexpr char _HOST_MOVE_NOT_FILE[] = "Baza već radi na serveru (%1); premešta se samo datoteka.";
inline constexpr char _HOST_MOVE_NOT_SERVER[] = "Baza se premešta na MariaDB server: adresa mora početi sa \"mysql://\".";
// %1 is the result of the check and %2 the old file. The text says the copy was verified, so it
// fits only after that has happened.
inline constexpr char _HOST_MOVE_DONE[] =
    "Baza je premeštena na server i proverena: %1. Ova recepcija od sada radi sa serverom; datoteka %2 ostaje samo za čitanje.";
inline constexpr char _HOST_MOVE_CONNECTING[] = "Povezivanje sa serverom…";
inline constexpr char _HOST_MOVE_NO_LOGIN[] =
    "Premeštanje traži prijavu administratora: MORVANE_USER i MORVANE_PASSWORD, ili odgovor na pitanje u terminalu.";
// These two are prompts for a terminal: no & because it would be printed, and a space at the end
// to part the prompt from the answer.
inline constexpr char _HOST_MOVE_LOGIN_USER[] = "Korisničko ime: ";
inline constexpr char _HOST_MOVE_LOGIN_PASSWORD[] = "Lozinka: ";
