# velmora_add_forms(target)
# Lets the target hold forms: its .ui descriptions (listed among its sources) are compiled
# by uic and its .qrc resources by rcc, and it links the platform layer. A source includes
# the generated "ui_<Name>.h" of each description.
function(velmora_add_forms target)
  set_target_properties(${target} PROPERTIES AUTOUIC ON AUTORCC ON AUTOMOC ON)
  target_link_libraries(${target} PRIVATE velmora_widgets)
endfunction()
