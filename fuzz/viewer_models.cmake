# The viewer's readers of outside files: the summary file and the two price files (one
# input read as either, with the larger cap of the two).
corvane_add_fuzzer(viewer_summary_fuzzer XML_SIZE_CAP ${corvane_summary_file_cap}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewerSummaryFuzzer.cpp
  LIBS viewer_models collector_summary_format)
corvane_add_fuzzer(viewer_price_fuzzer XML_SIZE_CAP ${corvane_line_price_file_cap}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewerPriceFuzzer.cpp
  LIBS viewer_models)

