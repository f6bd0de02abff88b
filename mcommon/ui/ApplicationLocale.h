#pragma once
// Called once by a program, after its QApplication exists: Serbian (Latin) as the locale of
// every widget and of sorting, Qt's own windows in Serbian, and the forms' font as the
// application's font.

void SetupApplicationLocale();
