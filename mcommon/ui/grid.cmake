# The data-aware grid, its model and the title-click sorter.
list(APPEND MCOMMON_UI_SOURCES
  ui/TDBGrid.cpp ui/TDBGrid.h
  ui/TDBGridModel.cpp ui/TDBGridModel.h
  ui/GridSorter.cpp ui/GridSorter.h
)
