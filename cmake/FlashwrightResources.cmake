# What the updater carries built in (cmake/FwEmbed.cmake), for the program and for what runs its
# start-up as the program does (the window benchmark): its icon, the documents start-up reads as
# "::APP_SKINS", "::APP_STRINGS" and "::FRAMEWORK_STRINGS", the pictures the skin names (ImageFile
# "SkinParts.png" is the resource "SKINPARTS_PNG") and the drag cursors 102 and 103 (32 x 32, hot
# spot 16, 8).
set(FLASHWRIGHT_RESOURCE_ENTRIES
  ICON 128 ${CMAKE_SOURCE_DIR}/Resources/AppIcon.png
  VXXML APP_SKINS ${CMAKE_SOURCE_DIR}/Resources/Skins/Skins.xml
  VXXML APP_STRINGS ${CMAKE_SOURCE_DIR}/Resources/Strings/StringTables.xml
  VXXML FRAMEWORK_STRINGS ${CMAKE_SOURCE_DIR}/Resources/Strings/FrameworkStrings.xml
  GDIPLUS PRODUCTIMAGE_PNG ${CMAKE_SOURCE_DIR}/Resources/Pictures/ProductImage.png
  GDIPLUS SKINPARTS_PNG ${CMAKE_SOURCE_DIR}/Resources/Pictures/SkinParts.png
  CURSOR 102 ${CMAKE_SOURCE_DIR}/Resources/Cursors/DragMove.png
  CURSOR 103 ${CMAKE_SOURCE_DIR}/Resources/Cursors/DragCopy.png)
