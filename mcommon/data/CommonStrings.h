#pragma once
// The host's texts that modules show. UTF-8; QString(text) reads them as such.
// %1 in the field texts is the field's display label; in _CMN_NO_MODULE the module's name.

inline constexpr char _CMN_FIELD_REQUIRED_ERR[] = "Polje \"%1\" mora imati vrednost.";
inline constexpr char _CMN_FIELD_INVALIDE_ERR[] = "Polje \"%1\" nema ispravnu vrednost.";
inline constexpr char _CMN_NO_MODULE[] = "Modul \"%1\" nije učitan.";
inline constexpr char _CMN_MOD_SECURITY_NAME[] = "Bezbednost";
inline constexpr char _CMN_PRINT_WIZ_NAME[] = "Čarobnjak za štampu";
inline constexpr char _CMN_CAPTION_CANCEL[] = "&Otkaži";
inline constexpr char _CMN_SAVE_CHANGES_PROMT[] = "Sačuvati izmene?";
