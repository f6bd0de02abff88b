# The data-aware grid, its model, the title-click sorter and the note a printout heads with.
list(APPEND MCOMMON_UI_SOURCES
  ui/TDBGrid.cpp ui/TDBGrid.h
  ui/TDBGridModel.cpp ui/TDBGridModel.h
  ui/GridSorter.cpp ui/GridSorter.h
  ui/PrintNote.h
)
