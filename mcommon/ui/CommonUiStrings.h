/*
 * Holds Serbian captions and messages as inline constexpr arrays, so every source that includes
 * them shares one copy and nothing is built at start-up. The arrays hold bytes, not letters: "ž"
 * takes two, so sizes and indexes do not count characters. Texts with %1 and %2 need both filled
 * in before they are shown.
 */
#pragma once
// Texts of the shared controls, dialogs and base forms. UTF-8; QString(text) reads them as such.

inline constexpr char _CMN_UI_OK[] = "U redu";
inline constexpr char _CMN_UI_CANCEL[] = "Otkaži";
inline constexpr char _CMN_UI_YES[] = "Da";
inline constexpr char _CMN_UI_NO[] = "Ne";
inline constexpr char _CMN_UI_APPLY[] = "Primeni";
inline constexpr char _CMN_UI_FIND[] = "Pronađi";
inline constexpr char _CMN_UI_GENERAL_TAB[] = "Opšte";
inline constexpr char _CMN_UI_KEY_TITLE[] = "Ključ";
inline constexpr char _CMN_UI_VALUE_TITLE[] = "Vrednost";
// In a Qt button or menu the ampersand is not shown; it makes K the shortcut letter.
inline constexpr char _CMN_UI_COLUMNS[] = "&Kolone";
inline constexpr char _CMN_UI_COLUMNS_HINT[] = "Prikaži ili sakrij kolone";
inline constexpr char _CMN_UI_UNKNOWN_ERROR[] = "Nepoznata greška.";
// Dialogs.cpp puts this and the next text in place of Qt's own captions on the message box's
// details button.
inline constexpr char _CMN_UI_SHOW_DETAILS[] = "Prikaži detalje...";
inline constexpr char _CMN_UI_HIDE_DETAILS[] = "Sakrij detalje...";
inline constexpr char _CMN_UI_PICK_DATE[] = "Izbor datuma";
inline constexpr char _CMN_UI_PICK_DATE_TIME[] = "Izbor datuma i vremena";
inline constexpr char _CMN_UI_TIME[] = "Vreme:";
// %1 the field's caption, %2 the text typed into it.
inline constexpr char _CMN_UI_NOT_A_DATE[] = "\"%1\": \"%2\" nije datum. Upišite datum kao dd.MM.gggg, na primer 31.05.2024.";

// Navigator button hints, first to cancel.
inline constexpr char _CMN_UI_NAV_FIRST[] = "Prvi slog";
inline constexpr char _CMN_UI_NAV_PRIOR[] = "Prethodni slog";
inline constexpr char _CMN_UI_NAV_NEXT[] = "Sledeći slog";
inline constexpr char _CMN_UI_NAV_LAST[] = "Poslednji slog";
inline constexpr char _CMN_UI_NAV_INSERT[] = "Dodaj slog";
inline constexpr char _CMN_UI_NAV_DELETE[] = "Obriši slog";
inline constexpr char _CMN_UI_NAV_POST[] = "Sačuvaj izmene";
inline constexpr char _CMN_UI_NAV_CANCEL[] = "Poništi izmene";
