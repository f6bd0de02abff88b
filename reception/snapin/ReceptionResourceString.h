/*
 * Holds the module's captions, questions and messages as inline constants, so including the header
 * in several sources still gives one copy of each. The bytes are UTF-8 and must go through
 * QString::fromUtf8, as the snap-in does with its name.
 */
#pragma once
// The module's own texts (UTF-8).

inline constexpr char _RECEPTION_MOD_NAME[] = "Recepcija";
inline constexpr char _RECEPTION_MOD_DESC[] = "Upravljanje recepcijom";
inline constexpr char _RECEPTION_TYPE[] = "Tip";
inline constexpr char _RECEPTION_NUMBER[] = "Broj";
inline constexpr char _RECEPTION_ARR_DATE_FROM[] = "Od datuma dolaska";
inline constexpr char _RECEPTION_ARR_DATE_TO[] = "Do datuma dolaska";
inline constexpr char _RECEPTION_VISITOR_FNAME[] = "Ime posetioca";
inline constexpr char _RECEPTION_VISITOR_LNAME[] = "Prezime posetioca";
inline constexpr char _RECEPTION_DEP_DATE_FROM[] = "Od datuma odlaska";
inline constexpr char _RECEPTION_DEP_DATE_TO[] = "Do datuma odlaska";
// The š takes two bytes: 24 characters are 25 bytes plus the terminator, so sizeof doesn't count
// letters.
inline constexpr char _RECEPTION_DOC_COPIED[] = "Novi Smeštaj je kreiran.";
inline constexpr char _RECEPTION_DELETE_RESERVATION[] = "Izbrisati rezervaciju %1?";
inline constexpr char _RECEPTION_DELETE_ACCOMMODATION[] = "Izbrisati smeštaj %1?";
inline constexpr char _RECEPTION_DELETE_DOCUMENT[] = "Izbrisati dokument %1?";
inline constexpr char _ROOM_DELETE[] = "Izbrisati sobu %1?";
inline constexpr char _VISITOR_NOT_FOUND[] = "Nijedan posetilac ne odgovara pretrazi.";
inline constexpr char _ROOM_TITLE[] = "Sobe";
inline constexpr char _VISITOR_TITLE[] = "Posetioci";
inline constexpr char _SCHEDULE_DATE_ERR[] = "Neispravni datumi.";
// Must keep matching the schedule grid's three columns per day.
inline constexpr char _SCHEDULE_LEGEND_HOURS[] = "Dan: 10h | 12h | 14h";
inline constexpr char _PRINT_NOTE_DAY[] = "Dolasci i odlasci %1";
// QString::arg fills the lowest-numbered marker first, so with chained calls the start date goes
// in before the end.
inline constexpr char _PRINT_NOTE_PERIOD[] = "Dolasci i odlasci od %1 do %2";
inline constexpr char _PRINT_NOTE_SEARCH[] = "Pretraga: %1";
inline constexpr char _PRINT_NOTE_ALL[] = "Svi dokumenti";
inline constexpr char _ROOM_DATE_ERR[] = "These rooms are not available at chosen period.";
