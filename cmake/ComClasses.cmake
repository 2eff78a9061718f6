# The class table: programmatic identifier, class identifier and the library that
# serves the class, one line each, written beside the programs like an installer's
# registry entries.
#   register_com_class(<library target> <progid> <clsid or ->)
set_property(GLOBAL PROPERTY COM_CLASS_LINES "")

function(register_com_class target progid clsid)
  set_property(GLOBAL APPEND PROPERTY COM_CLASS_LINES
    "${progid}\t${clsid}\t$<TARGET_FILE_NAME:${target}>")
endfunction()

function(write_com_class_table)
  get_property(_lines GLOBAL PROPERTY COM_CLASS_LINES)
  list(JOIN _lines "\n" _text)
  file(GENERATE OUTPUT ${PROGRAM_DIR}/classes.txt CONTENT "${_text}\n")
endfunction()
