# The colour string grid: fixed rows and columns, merged cells, owner fills.
list(APPEND MCOMMON_UI_SOURCES
  ui/TZColorStringGrid.cpp ui/TZColorStringGrid.h
  ui/Contrast.cpp ui/Contrast.h
)
